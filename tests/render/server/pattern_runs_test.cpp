// The server's way to a pattern, on the engine itself: the K-th
// application of the filter, after K - 1 applications on the picture,
// starts from the random state that the stand-in runs leave (the areas
// NextStandInArea gives for DropsBeforePattern's drops, at the stand-in
// values), for the first patterns, on pictures whose runs draw few drops
// and many. Built for the build machine, so that an off-by-one in the
// count is caught without Wine.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "effect/DirectDrops.h"
#include "effect/DropRandom.h"
#include "render/server/PatternRuns.h"

namespace {

// One run of the engine on a gray picture of `width` x `height`.
void RunEngine(int32_t width, int32_t height, int32_t amount, int32_t size) {
    std::vector<uint8_t> output(size_t(width) * size_t(height), 128), working = output;
    const Rect32 area{0, 0, width, height};
    const DropSettings settings{1, width * height - 1, amount, size};
    ScatterDropsDirect(output.data(), area, width, working.data(), settings);
}

TEST(PatternRuns, TheStandInRunsLeaveTheStateOfTheRunsBefore) {
    struct Case {
        const char* what;
        int32_t width, height, amount, size;
    } cases[] = {
        {"a small picture, two drops a run", 40, 30, 40, 20},
        {"many drops a run, past one stand-in run's", 300, 250, 100, 1},
        {"the largest drops", 64, 48, 100, 100},
    };
    for (const Case& c : cases) {
        for (uint32_t pattern = 1; pattern <= 4; ++pattern) {
            SCOPED_TRACE(std::string(c.what) + ", pattern " + std::to_string(pattern));
            const uint32_t start = 12345u * pattern + 1;
            SetDropRandomState(start);
            for (uint32_t run = 1; run < pattern; ++run) RunEngine(c.width, c.height, c.amount, c.size);
            const uint32_t afterRuns = DropRandomState();

            SetDropRandomState(start);
            uint64_t remaining = render::DropsBeforePattern(pattern, c.width, c.height, c.amount, c.size);
            while (remaining > 0) {
                const render::StandInArea standIn = render::NextStandInArea(remaining);
                RunEngine(standIn.width, standIn.height, render::standInAmount, render::standInSize);
            }
            EXPECT_EQ(DropRandomState(), afterRuns);
        }
    }
}

TEST(PatternRuns, TheFirstPatternAndValuesNoRunTakesNeedNoStandIn) {
    EXPECT_EQ(render::DropsBeforePattern(0, 64, 48, 40, 20), 0u);
    EXPECT_EQ(render::DropsBeforePattern(1, 64, 48, 40, 20), 0u);
    EXPECT_EQ(render::DropsBeforePattern(2, 64, 48, 0, 20), 0u);
    EXPECT_EQ(render::DropsBeforePattern(2, 64, 48, 40, 101), 0u);
}

}  // namespace
