#pragma once
// The engine's random sequence, which the placement of the drops depends on.
#include <cstdint>

// Linear congruential: state = state * 214013 + 2531011 (mod 2^32), result
// (state >> 16) & 0x7FFF. One state per thread, 1 before the thread's first
// draw, never re-seeded by the engine: 41, 18467, 6334, ...
constexpr uint32_t dropRandomMultiplier = 214013u, dropRandomIncrement = 2531011u;
constexpr uint32_t dropRandomFirstState = 1;
constexpr uint32_t NextDropRandomState(uint32_t state) { return state * dropRandomMultiplier + dropRandomIncrement; }
constexpr int32_t DropRandomResult(uint32_t state) { return static_cast<int32_t>((state >> 16) & 0x7FFF); }
int32_t DropRandom();
// The calling thread's state: for tests and benchmarks that run two engines
// from one point of the sequence, and for the engines' local hold of it
// during a run (PaintingDrops.h), which hands back where its draws left it.
// Nothing re-seeds it.
uint32_t DropRandomState();
void SetDropRandomState(uint32_t state);

// `steps` steps of the sequence as one: state * multiplier + increment.
struct DropRandomJump {
    uint32_t multiplier, increment;
};
// Found by squaring the step rather than taking it `steps` times.
constexpr DropRandomJump DropRandomJumpOf(uint64_t steps) {
    DropRandomJump jump{1, 0};                                  // of the steps taken so far
    DropRandomJump step{dropRandomMultiplier, dropRandomIncrement};  // of 2^k steps
    for (; steps > 0; steps >>= 1) {
        if (steps & 1) jump = {jump.multiplier * step.multiplier, jump.increment * step.multiplier + step.increment};
        step = {step.multiplier * step.multiplier, (step.multiplier + 1) * step.increment};
    }
    return jump;
}

// The state `draws` draws after `state`, for a host that knows how far a
// plug-in's sequence has gone and wants the drops it draws next.
constexpr uint32_t DropRandomStateAfter(uint32_t state, uint64_t draws) {
    const DropRandomJump jump = DropRandomJumpOf(draws);
    return jump.multiplier * state + jump.increment;
}
