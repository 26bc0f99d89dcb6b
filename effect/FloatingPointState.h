#pragma once
// The floating-point control state of an x86 thread: the x87 control word
// (precision, rounding, exception masks) and the SSE control and status
// register. A worker takes its caller's state, so that the doubles it
// computes are the ones the calling thread would compute.
#include <xmmintrin.h>

#include <cstdint>

struct FloatingPointState {
    uint16_t x87Control;
    uint32_t mxcsr;
};

inline FloatingPointState CurrentFloatingPointState() {
    FloatingPointState state{};
    asm volatile("fnstcw %0" : "=m"(state.x87Control));
    state.mxcsr = _mm_getcsr();
    return state;
}

inline void ApplyFloatingPointState(const FloatingPointState& state) {
    asm volatile("fldcw %0" : : "m"(state.x87Control));
    _mm_setcsr(state.mxcsr);
}
