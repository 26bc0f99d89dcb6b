// The engine on several threads against the engine on one: identical output
// and working buffers (guards and row padding included) and the same random
// state afterwards, at 1, 2, 3, 8 and all of the machine's threads, over
// seeded random configurations and a few named runs. Also the pieces it
// rests on: the thread team, the slice runner, and tables built on many
// threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "effect/DirectDrops.h"
#include "effect/FastDrops.h"
#include "effect/FloatingPointState.h"
#include "effect/LensTable.h"
#include "effect/ScatterDrops.h"
#include "effect/WorkerThreads.h"
#include "tests/effect/GuardedBuffers.h"
#include "tests/effect/RandomRuns.h"

namespace {

using enginetest::GuardedBuffers;
using enginetest::Samples;
constexpr size_t guard = GuardedBuffers::guardSize;

using enginetest::RunParameters;

struct Layout {
    int32_t width, height, planes, stride;
};

std::vector<int32_t> ThreadCounts() {
    std::vector<int32_t> counts{1, 2, 3, 8};
    if (MachineThreads() != 2 && MachineThreads() != 3 && MachineThreads() != 8 && MachineThreads() != 1)
        counts.push_back(MachineThreads());
    return counts;
}

// How a run gets its working copy: kept from the run before (ScatterDrops,
// as the buffers' history goes), or made afresh by the engine over
// whatever the buffer held (CopyAndScatterDrops, as the plug-in runs).
enum class Copy { kept, made };

// The runs from `state` on `threads` threads (0: the sequential engine,
// after a plain copy where the engine would make one); returns the random
// state after them.
uint32_t RunAll(GuardedBuffers& b, uint32_t state, const std::vector<RunParameters>& runs, int32_t threads, Copy copy) {
    const Rect32 area{3, -9, 3 + b.height, -9 + b.width};
    SetDropRandomState(state);
    for (const RunParameters& r : runs) {
        const DropSettings settings = b.Settings(r.amount, r.dropSize);
        if (copy == Copy::made) std::fill(b.Work(), b.Work() + b.size, uint8_t{0x5A});
        if (threads == 0) {
            if (copy == Copy::made) std::copy(b.Out(), b.Out() + b.size, b.Work());
            ScatterDropsFast(b.Out(), area, b.stride, b.Work(), settings);
        } else if (copy == Copy::made) {
            CopyAndScatterDrops(b.Out(), area, b.stride, b.Work(), settings, threads);
        } else {
            ScatterDrops(b.Out(), area, b.stride, b.Work(), settings, threads);
        }
    }
    return DropRandomState();
}

std::string FirstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int32_t stride,
                            const char* name) {
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i]) {
            const long at = static_cast<long>(i) - static_cast<long>(guard);
            char text[160];
            std::snprintf(text, sizeof text, "%s differs at index %ld (row %ld, byte %ld): %d instead of %d; ", name,
                          at, at / stride, at % stride, got[i], want[i]);
            return text;
        }
    return "";
}

// Empty when every thread count gives the sequential engine's bytes and
// random state, with the working copy kept and made afresh, else what
// differs first.
std::string CompareThreadCounts(const Layout& l, uint32_t fillSeed, uint32_t state,
                                const std::vector<RunParameters>& runs) {
    for (const Copy copy : {Copy::kept, Copy::made}) {
        GuardedBuffers sequential(l.width, l.height, l.planes, l.stride, fillSeed, Samples::withExtremes);
        const uint32_t sequentialState = RunAll(sequential, state, runs, 0, copy);
        for (const int32_t threads : ThreadCounts()) {
            GuardedBuffers parallel(l.width, l.height, l.planes, l.stride, fillSeed, Samples::withExtremes);
            const uint32_t parallelState = RunAll(parallel, state, runs, threads, copy);
            std::string difference = FirstDifference(parallel.output, sequential.output, l.stride, "output") +
                                     FirstDifference(parallel.working, sequential.working, l.stride, "working copy");
            if (parallelState != sequentialState) difference += "random state differs; ";
            if (!difference.empty())
                return std::to_string(threads) + " threads" + (copy == Copy::made ? ", copy made: " : ": ") + difference;
        }
    }
    return "";
}

}  // namespace

// Run first in this program, so that every table the engine takes below
// was built on many threads at once.
TEST(ParallelEngine, TablesBuiltOnManyThreadsDrawAsTheDirectCode) {
    BuildLensTables(lensTableMaxRadius, MachineThreads() > 3 ? MachineThreads() : 4);
    for (int32_t radius = 1; radius <= lensTableMaxRadius; ++radius)
        ASSERT_NE(BuiltLensTable(radius), nullptr) << "radius " << radius;
    // Every radius 1..100 occurs on this area at 100/100.
    const Layout l{420, 380, 3, 420 * 3 + 4};
    GuardedBuffers parallel(l.width, l.height, l.planes, l.stride, 5, Samples::withExtremes),
        direct(l.width, l.height, l.planes, l.stride, 5, Samples::withExtremes);
    const Rect32 area{0, 0, l.height, l.width};
    SetDropRandomState(77);
    ScatterDrops(parallel.Out(), area, l.stride, parallel.Work(), parallel.Settings(100, 100), 4);
    SetDropRandomState(77);
    ScatterDropsDirect(direct.Out(), area, l.stride, direct.Work(), direct.Settings(100, 100));
    EXPECT_EQ(FirstDifference(parallel.output, direct.output, l.stride, "output"), "");
    EXPECT_EQ(FirstDifference(parallel.working, direct.working, l.stride, "working copy"), "");
}

TEST(ParallelEngine, MatchesTheSequentialEngineOnRandomConfigurations) {
    const uint32_t seed = 0x5EB12;
    std::mt19937 rng(seed);
    // Mostly small areas, where drops meet the edges and most drops meet
    // each other; some where the threads draw many drops at once.
    const enginetest::ConfigurationMix mix{{{3, 1, 48, 0}, {2, 20, 200, 0}, {1, 300, 700, 0}},
                                           2,
                                           {{1, 101, 140}, {1, 100, 100}, {8, 1, 60}},
                                           {{1, 101, 300}, {1, 100, 100}, {8, 1, 100}}};
    for (int config = 0; config < 240; ++config) {
        const enginetest::Configuration c = enginetest::DrawConfiguration(rng, seed, config, mix);
        ASSERT_EQ(CompareThreadCounts({c.width, c.height, c.planes, c.stride}, c.fillSeed, c.state, c.runs), "")
            << c.described;
    }
}

TEST(ParallelEngine, MatchesTheSequentialEngineOnNamedRuns) {
    struct Case {
        const char* name;
        Layout layout;
        std::vector<RunParameters> runs;
    };
    const Case cases[] = {
        {"640x480 RGB, 40/20 twice", {640, 480, 3, 1920}, {{40, 20}, {40, 20}}},
        {"600x500 RGBA, 100/100", {600, 500, 4, 2400}, {{100, 100}}},
        {"700x300 gray, padded rows, 100/1 then 100/2: radii 0 to 2", {700, 300, 1, 704}, {{100, 1}, {100, 2}}},
        {"16 x 900 RGB: narrow bands, drops across all of them", {16, 900, 3, 48}, {{100, 30}}},
        {"900 x 16 RGB: two bands of one tile row", {900, 16, 3, 2700}, {{100, 7}}},
        {"300x200, nine planes (smoothed by the direct code)", {300, 200, 9, 300 * 9 + 5}, {{60, 10}}},
        {"400x390 gray, 10/140: radii past the tables", {400, 390, 1, 400}, {{10, 140}}},
        {"500x100 RGB, rows that overlap (sequential)", {500, 100, 3, 1000}, {{40, 20}}},
        {"1500x300 RGB, 10/3: a copy of two slices", {1500, 300, 3, 4501}, {{10, 3}}},
        {"40x40, an amount below 0 that counts no drop: no draw", {40, 40, 1, 40}, {{-2000000000, 10}, {40, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompareThreadCounts(c.layout, 99, 1, c.runs), "");
    }
}

TEST(WorkerThreads, RunSlicesTakesEverySliceOnce) {
    for (const int32_t slices : {0, 1, 2, 7, 64, 1000}) {
        for (const int32_t threads : {0, 1, 2, 3, 8, maxWorkerThreads + 5}) {
            std::vector<std::atomic<int32_t>> taken(static_cast<size_t>(slices));
            auto work = [&taken](int32_t slice) { taken[static_cast<size_t>(slice)].fetch_add(1); };
            RunSlices(slices, threads, work);
            for (int32_t s = 0; s < slices; ++s)
                ASSERT_EQ(taken[static_cast<size_t>(s)].load(), 1) << slices << " slices, " << threads << " threads";
        }
    }
}

// Every member sees the caller's rounding and precision, and the caller's
// own state is left as it was.
TEST(WorkerThreads, MembersRunUnderTheCallersFloatingPointState) {
    const FloatingPointState before = CurrentFloatingPointState();
    FloatingPointState odd = before;
    odd.x87Control = static_cast<uint16_t>((before.x87Control & ~0x0F00) | 0x0C00);  // 24-bit, toward zero
    odd.mxcsr = (before.mxcsr & ~0x6000u) | 0x4000u;                               // SSE rounding upward
    ApplyFloatingPointState(odd);
    struct Seen {
        FloatingPointState state[maxWorkerThreads];
        std::atomic<int32_t> runs[maxWorkerThreads];
        volatile double third[maxWorkerThreads];
    } seen{};
    const int32_t members = RunTeam(
        6,
        [](void* context, int32_t member) {
            Seen& s = *static_cast<Seen*>(context);
            s.state[member] = CurrentFloatingPointState();
            s.runs[member].fetch_add(1);
            volatile double one = 1.0, three = 3.0;
            s.third[member] = one / three;
        },
        &seen);
    ApplyFloatingPointState(before);
    EXPECT_GE(members, 1);
    EXPECT_LE(members, 6);
    int32_t ran = 0;
    for (int32_t m = 0; m < maxWorkerThreads; ++m) {
        ASSERT_LE(seen.runs[m].load(), 1) << "member " << m;
        if (seen.runs[m].load() == 0) continue;
        ++ran;
        EXPECT_LT(m, 6);
        EXPECT_EQ(seen.state[m].x87Control, odd.x87Control) << "member " << m;
        EXPECT_EQ(seen.state[m].mxcsr & 0xFFC0u, odd.mxcsr & 0xFFC0u) << "member " << m;  // control bits
        EXPECT_EQ(seen.third[m], seen.third[0]) << "member " << m;
    }
    EXPECT_EQ(ran, members);
    EXPECT_EQ(seen.runs[0].load(), 1);
    // Rounding upward made 1/3 the double above the nearest one.
    EXPECT_GT(seen.third[0], 1.0 / 3.0);
    EXPECT_EQ(CurrentFloatingPointState().x87Control, before.x87Control);
}

TEST(WorkerThreads, ThreadsPayOffOnlyForLongWork) {
    EXPECT_EQ(ThreadsForWork(0), 1);
    EXPECT_EQ(ThreadsForWork(2000), 1);  // 2 ms: a thread's start would eat the gain
    EXPECT_EQ(ThreadsForWork(int64_t{1} << 40), MachineThreads());
    for (int64_t us = 1000; us < 400000; us += 1000) ASSERT_LE(ThreadsForWork(us), ThreadsForWork(us + 1000)) << us;
    // A fresh block's fill: by its size.
    const auto forFill = [](int64_t bytes) { return ThreadsForWork(FreshFillMicroseconds(bytes)); };
    EXPECT_EQ(forFill(4096), 1);
    EXPECT_EQ(forFill(int64_t{1} << 40), MachineThreads());
    EXPECT_LE(forFill(int64_t{8} << 20), forFill(int64_t{72} << 20));
    // Drops: by the area and the amount.
    const auto forDrops = [](int32_t rows, int32_t columns, int32_t amount) {
        return DropThreadsWorthUsing(Rect32{0, 0, rows, columns}, DropSettings{3, rows * columns * 3 - 1, amount, 20});
    };
    EXPECT_EQ(forDrops(8, 8, 100), 1);
    EXPECT_EQ(forDrops(480, 640, 40), 1);
    EXPECT_EQ(forDrops(20000, 20000, 100), MachineThreads());
    EXPECT_EQ(forDrops(20000, 20000, 0), 1);
    EXPECT_LE(forDrops(4000, 6000, 1), forDrops(4000, 6000, 40));
}
