// The host's floating-point control state is its own: a run renders the same
// bytes whatever precision, rounding or flush mode the host's thread runs
// with, and gives that state back unchanged. A run of six megapixels draws
// on the plug-in's worker threads, and its bytes are the sequential engine's
// under each of those states too.
#include <gtest/gtest.h>

#include <windows.h>
#include <xmmintrin.h>

#include <atomic>
#include <cstdio>
#include <iterator>
#include <vector>

#include "effect/DropRandom.h"
#include "effect/ScatterDrops.h"
#include "effect/WorkerThreads.h"
#include "testhost/ImportPatch.h"
#include "testhost/StandInHost.h"

using namespace testhost;

namespace {

uint16_t X87Control() {
    uint16_t control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    return control;
}

void SetX87Control(uint16_t control) { __asm__ volatile("fldcw %0" : : "m"(control)); }

struct HostState {
    const char* name;
    uint16_t x87Control;
    uint32_t sseControl;
};

const HostState usualState{"the usual state", 0x037F, 0x1F80};

const HostState changedStates[] = {
    {"x87 at 24-bit precision", 0x007F, 0x1F80},
    {"x87 at 53-bit precision", 0x027F, 0x1F80},
    {"x87 rounding toward zero", 0x0F7F, 0x1F80},
    {"SSE rounding toward zero with flush-to-zero and denormals-are-zero", 0x037F, 0xFFC0},
    {"SSE rounding down", 0x037F, 0x3F80},
    {"x87 at 24-bit precision rounding up, SSE rounding up with denormals-are-zero", 0x087F, 0x5FC0},
};

// The threads the loaded plug-in starts: its import of the C runtime's
// thread start, counted.
using BeginThread = uintptr_t(__cdecl*)(void*, unsigned, unsigned(__stdcall*)(void*), void*, unsigned, unsigned*);
BeginThread runtimeBeginThread = nullptr;
std::atomic<int> threadsStarted{0};

uintptr_t __cdecl CountedBeginThread(void* security, unsigned stack, unsigned(__stdcall* start)(void*), void* argument,
                                     unsigned flags, unsigned* id) {
    threadsStarted.fetch_add(1);
    return runtimeBeginThread(security, stack, start, argument, flags, id);
}

struct StartOutcome {
    std::vector<uint8_t> delivered, rendered;  // the host's buffer before and after, guards included
    int32_t rowStride = 0;
    uint16_t x87After = 0;
    uint32_t sseAfter = 0;
    int threads = 0;  // started during the Start call
};

// A first run after loading on a width x height RGB pattern, Start called
// with the thread's floating-point control state set to `state`.
StartOutcome FirstRunAfterLoad(int32_t width, int32_t height, const HostState& state) {
    StandInHost host;
    host.SetDocument(Document::Pattern(width, height, 3));
    EXPECT_TRUE(host.Load());
    runtimeBeginThread = reinterpret_cast<BeginThread>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "_beginthreadex")));
    EXPECT_TRUE(PatchImport(host.Module(), "msvcrt.dll", "_beginthreadex",
                            reinterpret_cast<const void*>(&CountedBeginThread)));
    threadsStarted = 0;
    const uint16_t savedX87 = X87Control();
    const uint32_t savedSse = _mm_getcsr();
    SetX87Control(state.x87Control);
    _mm_setcsr(state.sseControl);
    const int16_t result = host.Call(3);
    StartOutcome run;
    run.x87After = X87Control();
    run.sseAfter = _mm_getcsr() & ~0x3Fu;  // exception flags are the host's business
    _mm_setcsr(savedSse);
    SetX87Control(savedX87);
    run.threads = threadsStarted.load();
    EXPECT_EQ(result, 0);
    run.delivered = host.Delivered().storageAsDelivered;
    run.rendered = host.Delivered().storage;
    run.rowStride = host.Delivered().rowStride;
    return run;
}

// What the sequential engine makes of the delivered buffer in the first run
// after a load (the sequence from its start) with the default parameters.
std::vector<uint8_t> Sequential(const StartOutcome& run, int32_t width, int32_t height) {
    std::vector<uint8_t> bytes = run.delivered;
    uint8_t* pixels = bytes.data() + DeliveredArea::guardSize;
    const size_t size = static_cast<size_t>(height) * run.rowStride;
    std::vector<uint8_t> working(pixels, pixels + size);
    const uint32_t state = DropRandomState();
    SetDropRandomState(1);
    ScatterDrops(pixels, Rect32{0, 0, height, width}, run.rowStride, working.data(),
                 DropSettings{3, static_cast<int32_t>(size) - 1, 40, 20}, 1);
    SetDropRandomState(state);
    return bytes;
}

}  // namespace

TEST(FloatingPointState, RunsRenderTheSameBytesAndHandTheStateBack) {
    const std::vector<uint8_t> usual = FirstRunAfterLoad(160, 120, usualState).rendered;
    for (const HostState& state : changedStates) {
        SCOPED_TRACE(state.name);
        const StartOutcome run = FirstRunAfterLoad(160, 120, state);
        EXPECT_TRUE(run.rendered == usual);
        EXPECT_EQ(run.x87After, state.x87Control);
        EXPECT_EQ(run.sseAfter, state.sseControl & ~0x3Fu);
    }
}

// Six megapixels at 40/20: enough work that the run spreads it over its
// worker threads on a machine with more than one processor.
TEST(FloatingPointState, AThreadedRunOfSixMegapixelsDrawsAsTheSequentialEngine) {
    const int32_t width = 3000, height = 2000;
    const bool threaded = MachineThreads() > 1;
    if (!threaded) std::printf("one processor: the run draws on the calling thread alone\n");
    std::vector<uint8_t> expected;
    std::vector<HostState> states{usualState};
    states.insert(states.end(), std::begin(changedStates), std::end(changedStates));
    for (const HostState& state : states) {
        SCOPED_TRACE(state.name);
        const StartOutcome run = FirstRunAfterLoad(width, height, state);
        if (expected.empty()) expected = Sequential(run, width, height);
        ASSERT_EQ(run.rendered.size(), expected.size());
        EXPECT_NE(run.rendered, run.delivered) << "the drops change the picture";
        size_t differ = 0;
        for (size_t i = 0; i < expected.size(); ++i) differ += run.rendered[i] != expected[i];
        EXPECT_EQ(differ, 0u) << "bytes that differ from the sequential engine's";
        if (threaded) {
            EXPECT_GT(run.threads, 0) << "the run drew on the calling thread alone";
        }
        EXPECT_EQ(run.x87After, state.x87Control);
        EXPECT_EQ(run.sseAfter, state.sseControl & ~0x3Fu);
        std::printf("%s: %d threads started besides the host's\n", state.name, run.threads);
    }
}
