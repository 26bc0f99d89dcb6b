// The table-driven engine against the direct evaluation of the formulas:
// identical output and working buffers (guard bytes and row padding
// included) and the same random state afterwards, over seeded random
// configurations, a few named runs, and drops placed where the lens'
// source offsets round differently from the centre's addition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "effect/DirectDrops.h"
#include "effect/FastDrops.h"
#include "effect/LensTable.h"
#include "effect/ScatterDrops.h"
#include "tests/effect/GuardedBuffers.h"
#include "tests/effect/RandomRuns.h"

namespace {

using enginetest::GuardedBuffers;
using enginetest::Samples;
constexpr size_t guard = GuardedBuffers::guardSize;

using Engine = void (*)(uint8_t*, const Rect32&, int32_t, uint8_t*, const DropSettings&);

using enginetest::RunParameters;

// Runs the same sequence of runs with both engines from the same random
// state; empty when they agree, else what differs.
std::string Compare(int32_t width, int32_t height, int32_t planes, int32_t stride, uint32_t fillSeed,
                    uint32_t state, const std::vector<RunParameters>& runs) {
    GuardedBuffers fast(width, height, planes, stride, fillSeed, Samples::withExtremes),
        direct(width, height, planes, stride, fillSeed, Samples::withExtremes);
    const Rect32 area{-7, 11, -7 + height, 11 + width};
    const auto runAll = [&](GuardedBuffers& b, Engine engine) {
        SetDropRandomState(state);
        for (const RunParameters& r : runs) engine(b.Out(), area, stride, b.Work(), b.Settings(r.amount, r.dropSize));
        return DropRandomState();
    };
    const uint32_t fastState = runAll(fast, [](uint8_t* output, const Rect32& a, int32_t rowStride, uint8_t* working,
                                               const DropSettings& settings) {
        ScatterDrops(output, a, rowStride, working, settings);
    });
    const uint32_t directState = runAll(direct, &ScatterDropsDirect);
    std::string difference;
    const auto firstDifference = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                                     const char* name) {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) {
                const long at = static_cast<long>(i) - static_cast<long>(guard);
                char text[160];
                std::snprintf(text, sizeof text, "%s differs at index %ld (row %ld, byte %ld): fast %d, direct %d; ",
                              name, at, at / stride, at % stride, a[i], b[i]);
                difference += text;
                return;
            }
    };
    firstDifference(fast.output, direct.output, "output");
    firstDifference(fast.working, direct.working, "working copy");
    if (fastState != directState) difference += "random state differs";
    return difference;
}

// How many drops of a run take the table way and how many the direct way.
struct WayCount {
    int64_t table = 0, direct = 0;
};

void CountWays(int32_t width, int32_t height, int32_t planes, int32_t stride, uint32_t state,
               const std::vector<RunParameters>& runs, WayCount& ways) {
    const DropCanvas canvas{nullptr, nullptr, width, height, stride, planes, height * stride - 1};
    SetDropRandomState(state);
    for (const RunParameters& r : runs) {
        if (r.dropSize <= 0) continue;
        const int64_t count = DropCount(width, height, r.amount, r.dropSize);
        for (int64_t i = 0; i < count; ++i) {
            const int32_t a = DropRandom(), b = DropRandom(), c = DropRandom();
            const Drop d = PlaceDrop(a, b, c, width, height, r.dropSize);
            if (d.radius <= 0) continue;
            ++(DropUsesLensTable(canvas, d.cx, d.cy, d.radius) ? ways.table : ways.direct);
        }
    }
}

}  // namespace

TEST(FastEngine, MatchesTheDirectEvaluationOnRandomConfigurations) {
    const uint32_t seed = 0x0B5E7;
    std::mt19937 rng(seed);
    WayCount ways;
    // Mostly small areas, where drops meet the edges; some larger ones
    // where every drop fits and large radii occur, at amounts up to 20 so
    // that the direct evaluation's share of the test run stays small. Sizes
    // and amounts of 0 and past 100 now and then.
    const enginetest::ConfigurationMix mix{{{4, 1, 40, 0}, {3, 20, 160, 0}, {1, 200, 300, 20}},
                                           3,
                                           {{1, 0, 0}, {1, 101, 140}, {18, 1, 100}},
                                           {{1, 0, 0}, {1, 101, 300}, {18, 1, 100}}};
    for (int config = 0; config < 400; ++config) {
        const enginetest::Configuration c = enginetest::DrawConfiguration(rng, seed, config, mix);
        ASSERT_EQ(Compare(c.width, c.height, c.planes, c.stride, c.fillSeed, c.state, c.runs), "") << c.described;
        CountWays(c.width, c.height, c.planes, c.stride, c.state, c.runs, ways);
    }
    // Both ways of drawing a drop were exercised, the table way most.
    EXPECT_GT(ways.table, 5000);
    EXPECT_GT(ways.direct, 500);
}

TEST(FastEngine, MatchesTheDirectEvaluationOnNamedRuns) {
    struct Case {
        const char* name;
        int32_t width, height, planes, stride;
        std::vector<RunParameters> runs;
    };
    const Case cases[] = {
        {"640x480 RGB, 40/20 twice", 640, 480, 3, 1920, {{40, 20}, {40, 20}}},
        {"256x256 RGBA, 100/100", 256, 256, 4, 1024, {{100, 100}}},
        {"300x200 gray, padded rows, 70/12 then 1/1", 300, 200, 1, 304, {{70, 12}, {1, 1}}},
        {"211x203 five planes, padded rows, 40/20", 211, 203, 5, 1061, {{40, 20}}},
        {"2 x 600 RGB: every drop meets an edge", 2, 600, 3, 6, {{100, 5}}},
        {"90x70, nine planes (smoothed by the direct code)", 90, 70, 9, 90 * 9 + 5, {{60, 10}}},
        {"310x290 gray, 5/140: radii past the tables", 310, 290, 1, 310, {{5, 140}}},
        {"2x1 gray, an amount below 0 that counts no drop: no draw", 2, 1, 1, 2, {{-2000000000, 10}, {40, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Compare(c.width, c.height, c.planes, c.stride, 99, 1, c.runs), "");
    }
}

// Runs at size 1, as the render server's stand-in runs make them: nearly
// every drop has radius 0 and is never placed, and the rare one of radius 1
// (a third draw of 32767) must still be drawn where the direct code draws
// it, whichever way. The runs start four drops before the sequence's first
// such drop, so that each meets it; the long ones meet more.
TEST(FastEngine, MatchesTheDirectEvaluationAtSizeOne) {
    int64_t firstWithRadius = 0;
    for (uint32_t state = dropRandomFirstState;; ++firstWithRadius) {
        state = NextDropRandomState(NextDropRandomState(NextDropRandomState(state)));
        if (DropRandomResult(state) == 32767) break;
    }
    ASSERT_GE(firstWithRadius, 4);
    const uint32_t before = DropRandomStateAfter(dropRandomFirstState, 3 * static_cast<uint64_t>(firstWithRadius - 4));
    struct Case {
        const char* name;
        int32_t width, height, planes, stride;
        std::vector<RunParameters> runs;
    };
    const Case cases[] = {
        {"4x4 gray, 25/1: five drops, the last of radius 1", 4, 4, 1, 4, {{25, 1}}},
        {"4x1 RGB, 100/1: the drop of radius 1 meets the edges", 4, 1, 3, 12, {{100, 1}}},
        {"6x5 RGB, padded rows, 25/1 then 100/2", 6, 5, 3, 21, {{25, 1}, {100, 2}}},
        {"65535x4 gray, 25/1 twice: the stand-in area", 65535, 4, 1, 65535, {{25, 1}, {25, 1}}},
        {"3000x40 RGB, 100/1", 3000, 40, 3, 9000, {{100, 1}}},
    };
    WayCount all;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Compare(c.width, c.height, c.planes, c.stride, 7, before, c.runs), "");
        WayCount ways;
        CountWays(c.width, c.height, c.planes, c.stride, before, c.runs, ways);
        EXPECT_GT(ways.table + ways.direct, 0) << "no drop of radius 1 was drawn";
        all.table += ways.table;
        all.direct += ways.direct;
    }
    EXPECT_GT(all.table, 0);
    EXPECT_GT(all.direct, 0);
}

// Exact taps keep their doubles because adding the centre may round their
// source across an integer: cy + b with b = -(sin(pi) * r), about -1e-14,
// is just below cy for a small cy and rounds to cy for a large one. Drops
// at small and large centres, checked pixel for pixel against the direct
// code; the case table must contain centres where the plain offset would
// be wrong, or it would not test the exact path at all.
TEST(FastEngine, ExactTapsAtCentresWhereRoundingDiffers) {
    const int32_t radii[] = {1, 2, 3, 7, 10, 20, 33, 64, 99, 100};
    struct Centre {
        int32_t column, row;  // added to R + 1
    };
    const Centre centres[] = {{0, 0}, {700, 0}, {0, 700}, {700, 700}, {5000, 0}, {0, 5000}, {40000, 0}};
    int64_t roundingDiffers = 0;
    for (const int32_t radius : radii) {
        const LensTable* table = LensTableFor(radius);
        ASSERT_NE(table, nullptr) << "radius " << radius;
        for (const Centre& centre : centres) {
                const int32_t column = centre.column, row = centre.row;
                const int32_t cx = radius + 1 + column, cy = radius + 1 + row;
                const int32_t width = cx + radius + 1 + 2, height = cy + radius + 1 + 1;
                for (int32_t e = 0; e < table->exactCount; ++e) {
                    const LensExactSource& s = table->exact[e];
                    const auto naive = [](double v, int32_t c) { return c + static_cast<int64_t>(std::floor(v)); };
                    if (static_cast<int64_t>(s.a + cx) != naive(s.a, cx) ||
                        static_cast<int64_t>(cy + s.b) != naive(s.b, cy))
                        ++roundingDiffers;
                }
                SCOPED_TRACE(testing::Message() << "radius " << radius << " centre " << cx << "," << cy);
                const int32_t planes = column == 40000 ? 1 : 3;
                const int32_t stride = width * planes + 3;
                const uint32_t seed = radius * 31 + row;
                GuardedBuffers fast(width, height, planes, stride, seed, Samples::withExtremes),
                    direct(width, height, planes, stride, seed, Samples::withExtremes);
                ASSERT_TRUE(DropUsesLensTable(fast.Canvas(), cx, cy, radius));
                DrawDropFast(fast.Canvas(), cx, cy, radius);
                RenderDropLens(direct.Canvas(), cx, cy, radius, lensFactor);
                SmoothDropDisk(direct.Canvas(), cx, cy, radius);
                ASSERT_TRUE(fast.output == direct.output);
                ASSERT_TRUE(fast.working == direct.working);
        }
    }
    EXPECT_GT(roundingDiffers, 0);
}

// The tables themselves: one exact tap at least per row left of the centre
// (sin(pi) is not 0 in double), offsets within the disk.
TEST(FastEngine, LensTablesDescribeTheDisk) {
    for (int32_t radius = 1; radius <= lensTableMaxRadius; ++radius) {
        SCOPED_TRACE(testing::Message() << "radius " << radius);
        const LensTable* t = LensTableFor(radius);
        ASSERT_NE(t, nullptr);
        int64_t taps = 0, exact = 0;
        for (int32_t i = 0; i < 2 * radius; ++i) {
            const int32_t dy = i - radius;
            const LensRow& row = t->rows[i];
            for (int32_t j = 0; j < row.count; ++j) {
                const int32_t dx = row.begin + j;
                ASSERT_LT(dx * dx + dy * dy, radius * radius);
                const LensTap& tap = t->taps[row.first + j];
                exact += tap.shade == lensExactTap;
                if (tap.shade != lensExactTap) {
                    for (int32_t v = 0; v < 256; v += 5)
                        ASSERT_EQ(lensShadeMaps[tap.shade][v], std::min(255, std::max(0, v + tap.zone)));
                }
                ASSERT_LE(std::abs(tap.ox), radius);
                ASSERT_LE(std::abs(tap.oy), radius);
            }
            // The run is the whole inside of the row.
            if (row.count > 0) {
                const int32_t before = row.begin - 1, after = row.begin + row.count;
                EXPECT_GE(before * before + dy * dy, radius * radius);
                EXPECT_TRUE(after == radius || after * after + dy * dy >= radius * radius);
            }
            taps += row.count;
        }
        EXPECT_EQ(exact, t->exactCount);
        EXPECT_GE(t->exactCount, radius - 1);  // the centre's row, left of it
        EXPECT_NEAR(static_cast<double>(taps), 3.14159265 * radius * radius, 4.0 * radius + 4);
    }
    EXPECT_EQ(LensTableFor(0), nullptr);
    EXPECT_EQ(LensTableFor(lensTableMaxRadius + 1), nullptr);
}
