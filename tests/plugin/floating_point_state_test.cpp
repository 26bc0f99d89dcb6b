// The host's floating-point control state is its own: a run renders the same
// bytes whatever precision, rounding or flush mode the host's thread runs
// with, and gives that state back unchanged.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <vector>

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

// A first run after loading, on the calling thread's current state.
std::vector<uint8_t> FirstRunAfterLoad(uint16_t* x87After = nullptr, uint32_t* sseAfter = nullptr,
                                       const HostState* state = nullptr) {
    StandInHost host;
    host.SetDocument(Document::Pattern(160, 120, 3));
    EXPECT_TRUE(host.Load());
    const uint16_t savedX87 = X87Control();
    const uint32_t savedSse = _mm_getcsr();
    if (state) {
        SetX87Control(state->x87Control);
        _mm_setcsr(state->sseControl);
    }
    const int16_t result = host.Call(3);
    if (x87After) *x87After = X87Control();
    if (sseAfter) *sseAfter = _mm_getcsr() & ~0x3Fu;  // exception flags are the host's business
    _mm_setcsr(savedSse);
    SetX87Control(savedX87);
    EXPECT_EQ(result, 0);
    return host.Delivered().storage;
}

}  // namespace

TEST(FloatingPointState, RunsRenderTheSameBytesAndHandTheStateBack) {
    const std::vector<uint8_t> usual = FirstRunAfterLoad();
    const HostState states[] = {
        {"x87 at 24-bit precision", 0x007F, 0x1F80},
        {"x87 at 53-bit precision", 0x027F, 0x1F80},
        {"x87 rounding toward zero", 0x0F7F, 0x1F80},
        {"SSE rounding toward zero with flush-to-zero and denormals-are-zero", 0x037F, 0xFFC0},
        {"SSE rounding down", 0x037F, 0x3F80},
    };
    for (const HostState& state : states) {
        SCOPED_TRACE(state.name);
        uint16_t x87After = 0;
        uint32_t sseAfter = 0;
        EXPECT_TRUE(FirstRunAfterLoad(&x87After, &sseAfter, &state) == usual);
        EXPECT_EQ(x87After, state.x87Control);
        EXPECT_EQ(sseAfter, state.sseControl & ~0x3Fu);
    }
}
