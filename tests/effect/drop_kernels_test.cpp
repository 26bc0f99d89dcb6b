// The engine's pieces against their worked values: the random sequence, the
// drop count, the placement and its clamps, the lens sources, the zone
// table, the saturation and the smoothing.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "effect/DirectDrops.h"
#include "effect/PaintingDrops.h"

namespace {

const double pi = std::acos(-1.0);

// A canvas with its own storage, tightly packed unless a stride is given.
struct Canvas {
    int32_t width, height, planes, stride;
    std::vector<uint8_t> output, working;

    Canvas(int32_t w, int32_t h, int32_t p, int32_t rowStride = 0)
        : width(w), height(h), planes(p), stride(rowStride ? rowStride : w * p),
          output(static_cast<size_t>(h) * stride, 0), working(static_cast<size_t>(h) * stride, 0) {}

    DropCanvas View() {
        return {output.data(), working.data(), width, height, stride, planes, height * stride - 1};
    }
    uint8_t& Out(int32_t x, int32_t y, int32_t k = 0) { return output[y * stride + x * planes + k]; }
    uint8_t& Work(int32_t x, int32_t y, int32_t k = 0) { return working[y * stride + x * planes + k]; }
};

}  // namespace

TEST(DropRandom, EachThreadStartsAtOneAndContinues) {
    std::vector<int32_t> first, second;
    std::thread([&] {
        for (int i = 0; i < 3; ++i) first.push_back(DropRandom());
    }).join();
    std::thread([&] {
        for (int i = 0; i < 3; ++i) second.push_back(DropRandom());
        // The state carries on within the thread.
        second.push_back(DropRandom());
    }).join();
    EXPECT_EQ(first, (std::vector<int32_t>{41, 18467, 6334}));
    EXPECT_EQ(second, (std::vector<int32_t>{41, 18467, 6334, 26500}));
}

// Long enough for the state to wrap past 2^32 many times: every draw is bits
// 16 to 30 of the 32-bit state, so a state kept in wider or signed
// arithmetic, or another mask, shows within the first wraps.
TEST(DropRandom, FollowsTheSequenceThroughEveryWrapOfTheState) {
    std::thread([] {
        uint32_t state = 1;
        bool sawLow = false, sawHigh = false;
        for (int i = 0; i < 100000; ++i) {
            state = state * 214013u + 2531011u;
            const int32_t expected = static_cast<int32_t>((state >> 16) & 0x7FFF);
            const int32_t v = DropRandom();
            ASSERT_EQ(v, expected) << "draw " << i;
            sawLow = sawLow || v < 64;
            sawHigh = sawHigh || v > 32767 - 64;
        }
        EXPECT_TRUE(sawLow && sawHigh) << "the draws cover the whole 15-bit range";
    }).join();
}

// A jump of k draws lands where k single draws do, for the counts the
// engine and the render server use, across wraps of the state.
TEST(DropRandom, AJumpLandsWhereItsDrawsDo) {
    const uint64_t counts[] = {0, 1, 2, 3, 7, 65536, 3 * 1048576 + 5};
    for (const uint32_t start : {1u, 0xFFFFFFFFu, 0x12345678u}) {
        for (const uint64_t k : counts) {
            uint32_t stepped = start;
            for (uint64_t i = 0; i < k; ++i) stepped = NextDropRandomState(stepped);
            EXPECT_EQ(DropRandomStateAfter(start, k), stepped) << k << " draws from " << start;
        }
    }
}

TEST(DropCount, WorkedValues) {
    struct Case {
        int32_t width, height, amount, size;
        int64_t count;
    };
    const Case cases[] = {
        {640, 480, 40, 20, 308},              // 12,288,000 / 40,000 = 307, plus 1
        {10, 10, 40, 100, 1},                 // quotient 0 still draws one drop
        {1, 1, 1, 1, 1},
        {10000, 10000, 100, 1, 100000001},    // dividend 10^10, past 32 bits
        {30000, 30000, 100, 2, 225000001},
        {640, 480, 0, 20, 1},                 // amount 0 only changes the count
        {640, 480, 100, 100, 31},             // 30,720,000 / 1,000,000 = 30.72
        {160, 160, 65535, 2147483647, 1},     // size * size * 100 is past 64 bits
        {1, 1, 1, 303700050, 1},              // the smallest size whose divisor overflows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.amount << "/" << c.size);
        EXPECT_EQ(DropCount(c.width, c.height, c.amount, c.size), c.count);
    }
}

TEST(PlaceDrop, DrawsAndClamps) {
    struct Case {
        const char* what;
        int32_t a, b, c, width, height, size;
        Drop drop;
    };
    const Case cases[] = {
        {"first drop of a fresh run: raw column 0 moves to R + 1", 41, 18467, 6334, 640, 480, 20, {4, 270, 3}},
        {"draw 32767 gives width, pushed to width - R - 2", 32767, 16000, 32767, 640, 480, 20, {618, 234, 20}},
        {"draw 32767 with radius 0", 32767, 32767, 0, 640, 480, 20, {638, 478, 0}},
        {"raw centre equal to R stays", 10, 10, 10, 32767, 32767, 32767, {10, 10, 10}},
        {"raw centre R - 1 moves to R + 1", 9, 9, 10, 32767, 32767, 32767, {11, 11, 10}},
        {"clamp 1, then clamp 3 on a narrow area", 32767, 100, 32767, 10, 32767, 5, {6, 100, 5}},
        {"clamp 2, then clamp 4 on a short area", 100, 32767, 32767, 32767, 4, 3, {100, 4, 3}},
        {"radius never passes dropSize", 0, 0, 32766, 640, 480, 20, {20, 20, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Drop d = PlaceDrop(c.a, c.b, c.c, c.width, c.height, c.size);
        EXPECT_EQ(d.cx, c.drop.cx);
        EXPECT_EQ(d.cy, c.drop.cy);
        EXPECT_EQ(d.radius, c.drop.radius);
    }
}

// The test that spares a drop of radius 0 its placement, against the
// placement's own radius for every third draw, at the sizes where the
// threshold sits on each side of an integer quotient and past 32 bits.
TEST(DropHasRadius, AgreesWithThePlacementForEveryDraw) {
    const int32_t sizes[] = {1, 2, 3, 7, 20, 99, 100, 101, 16383, 16384, 32767, 32768, 65535, 2147483647};
    for (const int32_t size : sizes) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        int32_t withRadius = 0;
        for (int32_t c = 0; c <= 32767; ++c) {
            const bool placed = PlaceDrop(0, 0, c, 1000, 1000, size).radius >= 1;
            ASSERT_EQ(DropHasRadius(c, size), placed) << "draw " << c;
            withRadius += placed;
        }
        // The first draw with a radius is the least c with c * size >= 32767.
        EXPECT_EQ(withRadius, 32768 - (int64_t{32767} + size - 1) / size);
    }
}

// The drops an engine that skips radius 0 takes: those of the direct
// drawing with a radius, in order, and the state afterwards that of every
// draw of the count, also for a count of none.
TEST(PaintingDrops, TakeTheDrawnDropsThatHaveARadius) {
    struct Case {
        int32_t width, height, size;
        int64_t count;
    };
    // Counts that four does not divide, so that the last drops are taken one by one.
    const Case cases[] = {{640, 480, 20, 3001}, {7, 4, 1, 40002}, {3, 3, 2, 503}, {10, 10, 5, 0}, {10, 10, 5, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " size " << c.size << ", " << c.count
                                        << " drops");
        const uint32_t start = 0x5EED0 + static_cast<uint32_t>(c.count);
        SetDropRandomState(start);
        const DropCanvas canvas{nullptr, nullptr, c.width, c.height, c.width, 1, c.width * c.height - 1};
        std::vector<Drop> expected;
        for (int64_t i = 0; i < c.count; ++i) {
            const Drop d = DrawNextDrop(canvas, c.size);
            if (d.radius >= 1) expected.push_back(d);
        }
        const uint32_t after = DropRandomState();
        SetDropRandomState(start);
        std::vector<Drop> taken;
        {
            PaintingDrops drops(c.width, c.height, c.size, c.count);
            for (Drop d{}; drops.Next(d);) taken.push_back(d);
        }
        EXPECT_EQ(DropRandomState(), after);
        ASSERT_EQ(taken.size(), expected.size());
        for (size_t i = 0; i < taken.size(); ++i) {
            EXPECT_EQ(taken[i].cx, expected[i].cx) << "drop " << i;
            EXPECT_EQ(taken[i].cy, expected[i].cy) << "drop " << i;
            EXPECT_EQ(taken[i].radius, expected[i].radius) << "drop " << i;
        }
    }
}

TEST(PlaceDrop, ProductsDoNotWrapAt32Bits) {
    // 3640 * 900000 passes 2^31: 3,276,000,000 / 32767 = 99978.6.
    EXPECT_EQ(PlaceDrop(3640, 0, 0, 900000, 10, 1).cx, 99978);
    // A radius from a large dropSize: 32767 * 65535 passes 2^31.
    EXPECT_EQ(PlaceDrop(0, 0, 32767, 1000000, 1000000, 65535).radius, 65535);
}

// The lens of R = 10 on a working copy whose pixels carry their own
// coordinates (plane 0: column + 100, plane 1: row + 100), so every drawn
// pixel shows where it took its samples from, shifted by its zone's offset.
TEST(RenderDropLens, TakesItsSamplesFromTheMagnifiedSource) {
    Canvas c(31, 31, 2);
    for (int32_t y = 0; y < 31; ++y)
        for (int32_t x = 0; x < 31; ++x) {
            c.Work(x, y, 0) = static_cast<uint8_t>(x + 100);
            c.Work(x, y, 1) = static_cast<uint8_t>(y + 100);
            c.Out(x, y, 0) = c.Out(x, y, 1) = 7;
        }
    const std::vector<uint8_t> workingBefore = c.working;
    const int32_t cx = 15, cy = 15;
    RenderDropLens(c.View(), cx, cy, 10, lensFactor);

    struct Case {
        const char* what;
        int32_t dx, dy;   // the drawn pixel, from the centre (dy grows downward)
        int32_t sdx, sdy; // its source, from the centre
        int32_t offset;
    };
    const Case cases[] = {
        {"5 right: r 3.0902 truncates to 3 right", 5, 0, 3, 0, 0},
        {"5 left: cx - 3.0902 truncates to 4 left", -5, 0, -4, 0, 0},
        {"5 below: 3 below", 0, 5, 0, 3, 0},
        {"9 right: r 8.1417, 8 right, in the dark rim", 9, 0, 8, 0, -80},
        {"1 right: r 0.4365, the centre", 1, 0, 0, 0, 0},
        {"the centre copies itself", 0, 0, 0, 0, 0},
        {"4 left, 6 above: the highlight", -4, -6, -4, -5, +70},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(c.Out(cx + k.dx, cy + k.dy, 0), cx + k.sdx + 100 + k.offset);
        EXPECT_EQ(c.Out(cx + k.dx, cy + k.dy, 1), cy + k.sdy + 100 + k.offset);
    }

    // At distance exactly R, outside the disk, and the square's open ends:
    // neither copied nor shaded.
    const std::pair<int32_t, int32_t> untouched[] = {{-10, 0}, {0, -10}, {9, 9}, {-10, -10}, {10, 0}, {0, 10}, {5, 10}};
    for (auto [dx, dy] : untouched) {
        SCOPED_TRACE(testing::Message() << "untouched " << dx << "," << dy);
        EXPECT_EQ(c.Out(cx + dx, cy + dy, 0), 7);
        EXPECT_EQ(c.Out(cx + dx, cy + dy, 1), 7);
    }
    EXPECT_EQ(c.working, workingBefore) << "the lens reads the working copy only";
}

TEST(RenderDropLens, RadiusZeroDrawsNothing) {
    Canvas c(8, 8, 3);
    for (size_t i = 0; i < c.working.size(); ++i) c.working[i] = static_cast<uint8_t>(i * 7);
    RenderDropLens(c.View(), 4, 4, 0, lensFactor);
    SmoothDropDisk(c.View(), 4, 4, 0);
    EXPECT_EQ(c.output, std::vector<uint8_t>(c.output.size(), 0));
}

TEST(DropZoneOffset, ZonesAtTheNamedPoints) {
    struct Case {
        const char* what;
        int32_t dx, dy;  // from the centre, rows growing downward
        int32_t offset;
    };
    const Case cases[] = {
        {"1 below", 0, 1, 0},       {"2 below", 0, 2, 20},     {"3 below", 0, 3, 30},
        {"4 below", 0, 4, 40},      {"5 below", 0, 5, 0},      {"6 below", 0, 6, -20},
        {"7 below", 0, 7, -20},     {"8 below", 0, 8, -30},    {"9 below", 0, 9, -80},
        {"9 right, angle 0", 9, 0, -80},
        {"9 above", 0, -9, 0},
        {"9 left, angle pi", -9, 0, 0},
        {"4 left 6 above, angle 2.159", -4, -6, 70},
        {"6 left 6 below, angle -2.356 is not above -2.35", -6, 6, 0},
        {"the centre", 0, 0, 0},
        {"just under a fifth", 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double dist = std::sqrt(static_cast<double>(c.dx * c.dx) + static_cast<double>(c.dy * c.dy));
        const double angle = std::atan2(static_cast<double>(-c.dy), static_cast<double>(c.dx));
        EXPECT_EQ(DropZoneOffset(dist, 10.0, angle), c.offset);
    }
}

TEST(DropZoneOffset, IntervalsAreOpenBelowClosedAbove) {
    struct Case {
        double dist, angle;
        int32_t offset;
    };
    const Case cases[] = {
        {9.5, 0.0, -80},   {9.5, -2.25, -40}, {9.5, 0.25, -40},  {9.5, -2.5, 0},
        {9.5, 0.2500001, 0}, {9.5, pi, 0},    {9.5, -pi, 0},
        {8.5, -1.5, -30},  {8.5, -0.75, -40}, {8.5, 0.1, -30},   {8.5, -2.35, 0}, {8.5, -2.34, -30},
        {7.5, -0.1, -20},  {7.5, 2.5, 70},    {7.5, 1.9, 0},     {7.5, -2.0, 0},
        {6.5, 0.0, 20},    {6.5, -2.0, 20},   {6.5, -0.5, -20},  {6.5, -2.25, 0},
        {5.5, -0.25, 30},  {5.5, -1.75, 30},  {5.5, -1.0, 0},
        {4.5, -0.5, 40},   {4.5, -1.75, 0},  {4.5, -0.4, 0},
        {3.5, 0.0, 30},    {3.5, -2.25, 0},  {3.5, 0.1, 0},
        {2.0, -0.5, 20},   {2.0, -1.75, 0},  {1.99, -1.0, 0},
        {9.0, -1.0, -80},  // 0.9 x 10 itself is in the outer band
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dist " << c.dist << " angle " << c.angle);
        EXPECT_EQ(DropZoneOffset(c.dist, 10.0, c.angle), c.offset);
    }
}

TEST(AdjustPixelBrightness, SaturatesEveryPlane) {
    struct Case {
        std::vector<uint8_t> before;
        int32_t offset;
        std::vector<uint8_t> after;
    };
    const Case cases[] = {
        {{250}, 20, {255}},
        {{30}, -40, {0}},
        {{250, 30, 100, 0}, 20, {255, 50, 120, 20}},
        {{250, 30, 100, 255}, -40, {210, 0, 60, 215}},
        {{0, 255, 128}, 70, {70, 255, 198}},
        {{0, 255, 128}, -80, {0, 175, 48}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pixel = c.before;
        pixel.push_back(99);  // the next pixel's sample is not touched
        AdjustPixelBrightness(pixel.data(), static_cast<int32_t>(c.before.size()), c.offset);
        std::vector<uint8_t> expected = c.after;
        expected.push_back(99);
        EXPECT_EQ(pixel, expected) << "offset " << c.offset;
    }
}

TEST(ShadeDropPixel, AppliesTheZoneToAllPlanes) {
    uint8_t pixel[] = {250, 30, 100, 9};
    ShadeDropPixel(pixel, 3, 9.0, 10.0, 0.0);  // -80
    EXPECT_EQ(pixel[0], 170);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 20);
    EXPECT_EQ(pixel[3], 9);
    ShadeDropPixel(pixel, 3, 1.9, 10.0, -1.0);  // inner fifth: nothing
    EXPECT_EQ(pixel[0], 170);
}

TEST(SmoothDropDisk, MeanCases) {
    struct Case {
        const char* what;
        uint8_t square;   // output's 2 x 2 square of an R = 1 drop at (2, 2)
        uint8_t ring;     // working copy's column 3 and row 3, outside the square
        uint8_t centre;   // output's centre pixel
        uint8_t expected; // output's centre afterwards
    };
    const Case cases[] = {
        {"uniform 1 stays", 1, 1, 1, 1},
        {"uniform 128 stays", 128, 128, 128, 128},
        {"uniform 254 stays", 254, 254, 254, 254},
        {"all 255: 255 is not written and stays", 255, 255, 255, 255},
        {"dark: sum below 16 keeps its own value", 0, 0, 3, 3},
        {"dark: sum 16 is written", 0, 0, 4, 1},
        {"ring from the working copy: (5 x 40 + 4 x 40 + 7 x 200) >> 4", 40, 200, 40, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas k(5, 5, 1);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                k.Work(x, y) = c.ring;
                k.Out(x, y) = 77;
            }
        for (int32_t y = 1; y <= 2; ++y)
            for (int32_t x = 1; x <= 2; ++x) k.Out(x, y) = c.square;
        k.Out(2, 2) = c.centre;
        SmoothDropDisk(k.View(), 2, 2, 1);
        EXPECT_EQ(k.Out(2, 2), c.expected);
        // Copy-back of the square; the ring keeps the working copy's values.
        EXPECT_EQ(k.Work(1, 1), c.square);
        EXPECT_EQ(k.Work(2, 2), c.centre);
        EXPECT_EQ(k.Work(3, 2), c.ring);
        EXPECT_EQ(k.Work(2, 3), c.ring);
        // Only the centre lies inside a disk of radius 1.
        EXPECT_EQ(k.Out(1, 1), c.square);
        EXPECT_EQ(k.Out(1, 2), c.square);
        EXPECT_EQ(k.Out(2, 1), c.square);
    }
}

TEST(SmoothDropDisk, EachPlaneUsesItsOwnSamples) {
    Canvas k(12, 12, 3);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            const uint8_t values[3] = {10, 100, 250};
            for (int32_t p = 0; p < 3; ++p) k.Out(x, y, p) = k.Work(x, y, p) = values[p];
        }
    // One plane of one neighbour differs: only that plane of the pixels
    // around it changes.
    k.Out(6, 6, 1) = 180;
    SmoothDropDisk(k.View(), 6, 6, 4);
    EXPECT_EQ(k.Out(5, 5, 1), (100 * 15 + 180) >> 4);       // weight 1
    EXPECT_EQ(k.Out(6, 5, 1), (100 * 14 + 2 * 180) >> 4);   // weight 2
    EXPECT_EQ(k.Out(6, 6, 1), (100 * 12 + 4 * 180) >> 4);   // weight 4
    for (int32_t y = 3; y < 10; ++y)
        for (int32_t x = 3; x < 10; ++x) {
            EXPECT_EQ(k.Out(x, y, 0), 10);
            EXPECT_EQ(k.Out(x, y, 2), 250);
        }
}

TEST(SmoothDropDisk, ReadsTheWorkingCopyOnly) {
    // A smoothed pixel never feeds another pixel's mean: the means of a row
    // of pixels next to one bright pixel all see the copied, unsmoothed values.
    Canvas k(20, 20, 1);
    for (auto& v : k.output) v = 16;
    k.Out(10, 10) = 240;
    SmoothDropDisk(k.View(), 10, 10, 5);
    EXPECT_EQ(k.Out(9, 10), (16 * 14 + 2 * 240) >> 4);
    EXPECT_EQ(k.Out(8, 10), 16);  // would differ if (9, 10)'s new value were read
    EXPECT_EQ(k.Out(10, 10), (16 * 12 + 4 * 240) >> 4);
    EXPECT_EQ(k.Work(10, 10), 240) << "the working copy keeps the unsmoothed square";
}
