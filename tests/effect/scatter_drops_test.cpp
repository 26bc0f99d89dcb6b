// Whole runs of the engine: how many draws a run takes, confinement to the
// two buffers on areas too small for their drops, clipping that leaves
// fitting drops alone, one drop's worked pixels, and one pinned run that a
// second rendition of the formulas (ModelEngine.h) draws alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "effect/DirectDrops.h"
#include "effect/ScatterDrops.h"
#include "tests/effect/GuardedBuffers.h"
#include "tests/effect/ModelEngine.h"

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

// A host that knows how many draws a plug-in's sequence has taken reaches
// its state without taking them: the same state as drawing them one by one,
// at either end of the sequence and across its wrap (it repeats after
// 2^32 draws, so 2^32 + k draws lead where k do).
TEST(DropRandom, TheStateAfterManyDrawsIsTheStateDrawingThemLeaves) {
    struct Case {
        uint32_t state;
        uint64_t draws;
    };
    const Case cases[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 36003}, {77, 1000003}, {0xFFFFFFFFu, 65537},
                          {0, 12345}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " after " + std::to_string(c.draws));
        SetDropRandomState(c.state);
        for (uint64_t i = 0; i < c.draws; ++i) DropRandom();
        EXPECT_EQ(DropRandomStateAfter(c.state, c.draws), DropRandomState());
        EXPECT_EQ(DropRandomStateAfter(c.state, c.draws + (uint64_t{1} << 32)), DropRandomState());
    }
    EXPECT_EQ(DropRandomStateAfter(dropRandomFirstState, 1), dropRandomMultiplier + dropRandomIncrement);
    static_assert(DropRandomStateAfter(5, uint64_t{1} << 32) == 5, "the sequence repeats after 2^32 draws");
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

namespace {

// The picture of the worked values: plane 0 tells the column (20 + 3x),
// plane 1 the row (10 + 4y), plane 2 is 250 everywhere, so that a pixel's
// samples show where the lens took them from and what its zone added.
constexpr int32_t workedWidth = 64, workedHeight = 48, workedPlanes = 3;

int32_t WorkedSample(int32_t x, int32_t y, int32_t p) { return p == 0 ? 20 + 3 * x : p == 1 ? 10 + 4 * y : 250; }

model::Picture WorkedPicture() {
    model::Picture pic{workedWidth, workedHeight, workedPlanes, workedWidth * workedPlanes, {}, {}};
    pic.out.resize(static_cast<size_t>(workedHeight) * pic.stride);
    for (int32_t y = 0; y < workedHeight; ++y)
        for (int32_t x = 0; x < workedWidth; ++x)
            for (int32_t p = 0; p < workedPlanes; ++p) pic.Out(x, y, p) = static_cast<uint8_t>(WorkedSample(x, y, p));
    pic.work = pic.out;
    return pic;
}

// One run of 64 x 48 at 100/100 from a fresh sequence is one drop
// (64 x 48 x 100 / (100 x 100 x 100) = 0, plus 1). Its draws 41, 18467,
// 6334 give column trunc(41 x 64 / 32767) = 0, row trunc(18467 x 48 / 32767)
// = 27 and radius trunc(6334 x 100 / 32767) = 19; the column is below the
// radius and moves to 20. The lens scale is 19 / ln 8.6 = 8.8298. Each row
// is one pixel of that drop, from the centre (20, 27), rows growing
// downward: where its samples come from, the zone's offset, and its value
// after the smoothing. The working copy keeps the unsmoothed value, the
// source's samples plus the offset, saturated.
struct WorkedPixel {
    const char* what;
    int32_t dx, dy;
    bool drawn;        // inside the disk; otherwise left as it was
    int32_t sdx, sdy;  // the lens source, from the centre
    int32_t offset;
    uint8_t smoothed[workedPlanes];
};

const WorkedPixel workedPixels[] = {
    {"centre: its own samples; the mean reads column 19 at its left and row 26 above it, "
     "(12 x 80 + 4 x 77) >> 4 and (12 x 118 + 4 x 114) >> 4",
     0, 0, true, 0, 0, 0, {79, 117, 250}},
    {"1 right: r 0.2998, 20.2998 truncates to the centre", 1, 0, true, 0, 0, 0, {80, 117, 250}},
    {"1 left: 19.7002 truncates to 1 left", -1, 0, true, -1, 0, 0, {77, 117, 250}},
    {"1 left 1 above: r 0.4342 toward 3 pi / 4, (19.69, 26.69)", -1, -1, true, -1, -1, 0, {77, 115, 250}},
    {"5 right: r 1.9041, 1 right; the 0.2 band has no zone at angle 0", 5, 0, true, 1, 0, 0, {89, 122, 250}},
    {"5 left: 18.0959, 2 left", -5, 0, true, -2, 0, 0, {73, 117, 250}},
    {"5 below: 1 below, the 0.2 band at -pi / 2 adds 20 and plane 2 saturates", 0, 5, true, 0, 1, 20,
     {98, 141, 254}},
    {"10 below: r 5.2586, 5 below; the 0.5 band has no zone at -pi / 2", 0, 10, true, 0, 5, 0, {89, 148, 251}},
    {"18 right: r 16.698, 16 right, the rim's -80; the mean reads column 39, past the square, as found", 18, 0,
     true, 16, 0, -80, {86, 74, 207}},
    {"18 right 1 above: angle 0.0555 in (0, 0.25], -40; source (36.76, 26.07)", 18, -1, true, 16, -1, -40,
     {95, 80, 216}},
    {"8 left 12 above: dist 14.42 in the 0.7 band, angle 2.1588, the highlight's +70; plane 2 saturates; "
     "source (14.28, 18.43)",
     -8, -12, true, -6, -9, 70, {113, 134, 253}},
    {"18 below: the rim's -80 takes plane 0 from 80 to 0; r 16.698, 16 below", 0, 18, true, 0, 16, -80,
     {32, 135, 202}},
    {"18 left: sin(pi) x 16.698, about 2e-15, puts the source just above row 27, so row 26; 3.302 truncates "
     "to column 3; the 0.9 band has nothing at pi",
     -18, 0, true, -17, -1, 0, {29, 115, 250}},
    {"19 left: distance exactly R", -19, 0, false, 0, 0, 0, {}},
    {"19 above: distance exactly R", 0, -19, false, 0, 0, 0, {}},
    {"19 right: column cx + R, not in the square", 19, 0, false, 0, 0, 0, {}},
    {"19 below: row cy + R, not in the square", 0, 19, false, 0, 0, 0, {}},
    {"13 right 14 below: in the square, outside the disk", 13, 14, false, 0, 0, 0, {}},
};

// Empty when both buffers hold the worked values, else the first that differs.
std::string WorkedPixelsDiffer(const uint8_t* out, const uint8_t* work) {
    const int32_t cx = 20, cy = 27, stride = workedWidth * workedPlanes;
    for (const WorkedPixel& w : workedPixels)
        for (int32_t p = 0; p < workedPlanes; ++p) {
            const int32_t x = cx + w.dx, y = cy + w.dy;
            const int32_t unsmoothed = w.drawn ? SaturatedSample(WorkedSample(cx + w.sdx, cy + w.sdy, p) + w.offset)
                                               : WorkedSample(x, y, p);
            const int32_t finished = w.drawn ? w.smoothed[p] : unsmoothed;
            const size_t at = static_cast<size_t>(y) * stride + x * workedPlanes + p;
            if (out[at] != finished || work[at] != unsmoothed)
                return std::string(w.what) + ", plane " + std::to_string(p) + ": output " + std::to_string(out[at]) +
                       " (worked " + std::to_string(finished) + "), working copy " + std::to_string(work[at]) +
                       " (worked " + std::to_string(unsmoothed) + ")";
        }
    return "";
}

}  // namespace

TEST(ScatterDrops, OneDropAtItsWorkedPixels) {
    model::Picture drawn = WorkedPicture();
    SetDropRandomState(1);
    ScatterDrops(drawn.out.data(), Rect32{0, 0, workedHeight, workedWidth}, drawn.stride, drawn.work.data(),
                 DropSettings{workedPlanes, workedHeight * drawn.stride - 1, 100, 100});
    EXPECT_EQ(WorkedPixelsDiffer(drawn.out.data(), drawn.work.data()), "") << "the engine";

    // The second rendition meets the same values, places the same one drop,
    // and agrees on every other byte too.
    model::Picture modelled = WorkedPicture();
    model::Sequence random(1);
    std::vector<model::PlacedDrop> drops;
    ASSERT_TRUE(model::Run(modelled, random, 100, 100, &drops));
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].cx, 20);
    EXPECT_EQ(drops[0].cy, 27);
    EXPECT_EQ(drops[0].r, 19);
    EXPECT_EQ(WorkedPixelsDiffer(modelled.out.data(), modelled.work.data()), "") << "the model";
    EXPECT_TRUE(modelled.out == drawn.out);
    EXPECT_TRUE(modelled.work == drawn.work);
    EXPECT_EQ(random.State(), DropRandomState());
}

namespace {

// The pinned run's picture, 320 x 240: gradients and a grid.
model::Picture GoldenPicture() {
    const int32_t width = 320, height = 240, planes = 3, stride = width * planes;
    model::Picture pic{width, height, planes, stride, std::vector<uint8_t>(static_cast<size_t>(height) * stride), {}};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const bool grid = x % 16 == 0 || y % 16 == 0;
            pic.Out(x, y, 0) = static_cast<uint8_t>(grid ? 250 : x * 255 / width);
            pic.Out(x, y, 1) = static_cast<uint8_t>(grid ? 250 : y * 255 / height);
            pic.Out(x, y, 2) = static_cast<uint8_t>(grid ? 20 : 128 + ((x / 32 + y / 32) % 2) * 60);
        }
    pic.work = pic.out;
    return pic;
}

bool Overlap(const model::PlacedDrop& a, const model::PlacedDrop& b) {
    const int64_t dx = a.cx - b.cx, dy = a.cy - b.cy, reach = a.r + b.r + 1;
    return a.r > 0 && b.r > 0 && dx * dx + dy * dy < reach * reach;
}

}  // namespace

// One whole run on a fixed synthetic picture, pinned. The pin is checked by
// the second rendition of the formulas, which must draw the same bytes in
// both buffers; the run has drops that overlap, so that a later drop reading
// an earlier one's copy-back is part of what the two agree on. Looked at too:
// written out with OMBREL_GOLDEN_DUMP=path.ppm, the picture shows round
// drops of several sizes, each magnifying the grid under its middle, dark
// along its lower rim and with a bright patch toward its upper left. The
// hash holds for the mingw build with SSE2 doubles and Wine's C runtime
// maths, and for the checking build.
TEST(ScatterDrops, GoldenRun) {
    model::Picture pic = GoldenPicture();
    SetDropRandomState(1);
    ScatterDrops(pic.out.data(), Rect32{0, 0, pic.height, pic.width}, pic.stride, pic.work.data(),
                 DropSettings{pic.planes, pic.height * pic.stride - 1, 40, 20});

    if (const char* dump = std::getenv("OMBREL_GOLDEN_DUMP")) {
        if (FILE* f = std::fopen(dump, "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", pic.width, pic.height);
            std::fwrite(pic.out.data(), 1, pic.out.size(), f);
            std::fclose(f);
        }
    }
    EXPECT_EQ(Fnv1a(pic.out.data(), pic.out.size()), 0x6e13178223e9b59eull);

    model::Picture modelled = GoldenPicture();
    model::Sequence random(1);
    std::vector<model::PlacedDrop> drops;
    ASSERT_TRUE(model::Run(modelled, random, 40, 20, &drops));
    EXPECT_EQ(drops.size(), 77u);  // 320 x 240 x 40 / (20 x 20 x 100) = 76.8, plus 1
    int overlaps = 0;
    for (size_t i = 0; i < drops.size(); ++i)
        for (size_t j = i + 1; j < drops.size(); ++j) overlaps += Overlap(drops[i], drops[j]);
    EXPECT_GT(overlaps, 10);
    EXPECT_TRUE(modelled.out == pic.out) << "the output differs from the model's";
    EXPECT_TRUE(modelled.work == pic.work) << "the working copy differs from the model's";
    EXPECT_EQ(random.State(), DropRandomState());
}
