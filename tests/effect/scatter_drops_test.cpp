// Whole runs of the engine: how many draws a run takes, confinement to the
// two buffers on areas too small for their drops, clipping that leaves
// fitting drops alone, and one pinned run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "effect/DirectDrops.h"
#include "effect/ScatterDrops.h"
#include "tests/effect/GuardedBuffers.h"

namespace {

using enginetest::GuardedBuffers;
constexpr size_t guardSize = GuardedBuffers::guardSize;

// Runs the product engine on the whole area; only width and height count.
void Scatter(GuardedBuffers& b, int32_t amount, int32_t dropSize) {
    const Rect32 area{5, -3, 5 + b.height, -3 + b.width};
    ScatterDrops(b.Out(), area, b.stride, b.Work(), b.Settings(amount, dropSize));
}

uint64_t Fnv1a(const uint8_t* data, size_t size) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

}  // namespace

TEST(ScatterDrops, TakesThreeDrawsPerDropAndRadiusZeroChangesNothing) {
    // dropSize 1 gives radius 0 for every draw but 32767: 20 x 20 at 100 %
    // is 401 drops, 1203 draws, and not one pixel changes.
    GuardedBuffers b(20, 20, 3, 60, 7);
    const std::vector<uint8_t> before = b.output;
    SetDropRandomState(1);
    for (int i = 0; i < 401; ++i) {
        DropRandom();
        DropRandom();
        ASSERT_LT(DropRandom(), 32767) << "drop " << i << " would have radius 1";
    }
    const uint32_t after1203 = DropRandomState();

    SetDropRandomState(1);
    Scatter(b, 100, 1);
    EXPECT_EQ(DropRandomState(), after1203);
    EXPECT_EQ(b.output, before);
}

TEST(ScatterDrops, DropSizeZeroDrawsNothingAndTakesNoDraw) {
    GuardedBuffers b(30, 30, 1, 30, 8);
    const std::vector<uint8_t> output = b.output, working = b.working;
    SetDropRandomState(1);
    Scatter(b, 40, 0);
    EXPECT_EQ(DropRandomState(), 1u);
    EXPECT_EQ(b.output, output);
    EXPECT_EQ(b.working, working);
}

TEST(ScatterDrops, ConsecutiveRunsContinueTheSequence) {
    GuardedBuffers first(64, 48, 3, 192, 9), second(64, 48, 3, 192, 9), again(64, 48, 3, 192, 9);
    SetDropRandomState(1);
    Scatter(first, 40, 20);
    Scatter(second, 40, 20);
    SetDropRandomState(1);
    Scatter(again, 40, 20);
    EXPECT_EQ(again.output, first.output);
    EXPECT_NE(second.output, first.output);
}

// Areas smaller than their drops, with row padding and with rows that do
// not even hold their pixels: nothing outside the two buffers is read or
// written, and with proper rows the padding is not written either.
TEST(ScatterDrops, SmallAreasStayInsideTheirBuffers) {
    const uint32_t seed = 20261222;
    std::mt19937 rng(seed);
    for (int run = 0; run < 1500; ++run) {
        const int32_t width = 1 + rng() % 14, height = 1 + rng() % 14, planes = 1 + rng() % 5;
        const int32_t tight = width * planes;
        const int mode = rng() % 4;
        const int32_t stride = mode == 0 ? tight : mode == 3 ? 1 + static_cast<int32_t>(rng() % tight)
                                                              : tight + static_cast<int32_t>(rng() % 9);
        const int32_t amount = 1 + rng() % 100, dropSize = 1 + rng() % 100;
        SCOPED_TRACE(testing::Message() << "seed " << seed << " run " << run << ": " << width << "x" << height
                                        << " planes " << planes << " stride " << stride << " drops " << amount
                                        << "/" << dropSize);
        GuardedBuffers b(width, height, planes, stride, rng());
        const std::vector<uint8_t> output = b.output, working = b.working;
        SetDropRandomState(rng());
        Scatter(b, amount, dropSize);
        ASSERT_TRUE(b.GuardsIntact());
        if (stride >= tight) {
            for (int32_t y = 0; y < height; ++y)
                for (int32_t i = tight; i < stride; ++i) {
                    const size_t at = guardSize + static_cast<size_t>(y) * stride + i;
                    ASSERT_EQ(b.output[at], output[at]) << "output padding, row " << y;
                    ASSERT_EQ(b.working[at], working[at]) << "working padding, row " << y;
                }
        }
    }
}

// A drop whose disk and ring lie inside the area is drawn as on any larger
// area: clipping only ever acts past the edges.
TEST(ScatterDrops, FittingDropsAreDrawnAsOnALargerArea) {
    const uint32_t seed = 4242;
    std::mt19937 rng(seed);
    for (int run = 0; run < 300; ++run) {
        const int32_t radius = 1 + rng() % 12, planes = 1 + rng() % 4;
        const int32_t cx = radius + rng() % 5, cy = radius + rng() % 5;
        // The tight area ends right after the ring; the larger one reaches on.
        const int32_t width = cx + radius + 1, height = cy + radius + 1;
        const int32_t bigWidth = width + 1 + rng() % 6, bigHeight = height + 1 + rng() % 6;
        const int32_t bigStride = bigWidth * planes + rng() % 5;
        SCOPED_TRACE(testing::Message() << "seed " << seed << " run " << run << ": R " << radius << " at " << cx
                                        << "," << cy << " planes " << planes);
        GuardedBuffers tight(width, height, planes, width * planes, rng());
        GuardedBuffers big(bigWidth, bigHeight, planes, bigStride, rng());
        for (int32_t y = 0; y < height; ++y)
            for (int32_t i = 0; i < width * planes; ++i) {
                big.Out()[y * bigStride + i] = tight.Out()[y * width * planes + i];
                big.Work()[y * bigStride + i] = tight.Work()[y * width * planes + i];
            }
        const DropCanvas t{tight.Out(), tight.Work(), width, height, width * planes, planes,
                           static_cast<int32_t>(tight.size) - 1};
        const DropCanvas g{big.Out(), big.Work(), bigWidth, bigHeight, bigStride, planes,
                           static_cast<int32_t>(big.size) - 1};
        for (const DropCanvas& c : {t, g}) {
            RenderDropLens(c, cx, cy, radius, lensFactor);
            SmoothDropDisk(c, cx, cy, radius);
        }
        for (int32_t y = 0; y < height; ++y)
            for (int32_t i = 0; i < width * planes; ++i) {
                ASSERT_EQ(tight.Out()[y * width * planes + i], big.Out()[y * bigStride + i]) << "output " << y << "," << i;
                ASSERT_EQ(tight.Work()[y * width * planes + i], big.Work()[y * bigStride + i]) << "working " << y << "," << i;
            }
        ASSERT_TRUE(tight.GuardsIntact());
    }
}

// A clipped drop still draws the part of its disk that lies in the area:
// a drop of radius 6 centred near the corner of a 6 x 6 area.
TEST(ScatterDrops, ClippedDropsStillDraw) {
    GuardedBuffers b(6, 6, 2, 12, 0);
    for (int32_t i = 0; i < 72; ++i) b.Out()[i] = b.Work()[i] = static_cast<uint8_t>(i * 3);
    const std::vector<uint8_t> before(b.Out(), b.Out() + 72);
    const DropCanvas c{b.Out(), b.Work(), 6, 6, 12, 2, 71};
    RenderDropLens(c, 4, 4, 6, lensFactor);
    SmoothDropDisk(c, 4, 4, 6);
    int changed = 0;
    for (int32_t i = 0; i < 72; ++i) changed += b.Out()[i] != before[i];
    EXPECT_GT(changed, 36);
    EXPECT_TRUE(b.GuardsIntact());
}

// One whole run on a fixed synthetic picture, pinned. Verified by eye under
// Wine: written out with OMBREL_GOLDEN_DUMP=path.ppm, the 320 x 240 picture
// of gradients and a grid shows round drops of several sizes, each
// magnifying the grid under its middle, dark along its lower rim and with a
// bright patch toward its upper left. The hash holds for the mingw build
// with SSE2 doubles and Wine's C runtime maths.
TEST(ScatterDrops, GoldenRun) {
    const int32_t width = 320, height = 240, planes = 3, stride = width * planes;
    std::vector<uint8_t> output(static_cast<size_t>(height) * stride);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const bool grid = x % 16 == 0 || y % 16 == 0;
            uint8_t* px = &output[y * stride + x * planes];
            px[0] = static_cast<uint8_t>(grid ? 250 : x * 255 / width);
            px[1] = static_cast<uint8_t>(grid ? 250 : y * 255 / height);
            px[2] = static_cast<uint8_t>(grid ? 20 : 128 + ((x / 32 + y / 32) % 2) * 60);
        }
    std::vector<uint8_t> working = output;
    SetDropRandomState(1);
    ScatterDrops(output.data(), Rect32{0, 0, height, width}, stride, working.data(),
                 DropSettings{planes, height * stride - 1, 40, 20});

    if (const char* dump = std::getenv("OMBREL_GOLDEN_DUMP")) {
        if (FILE* f = std::fopen(dump, "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", width, height);
            std::fwrite(output.data(), 1, output.size(), f);
            std::fclose(f);
        }
    }
    EXPECT_EQ(Fnv1a(output.data(), output.size()), 0x6e13178223e9b59eull);
}
