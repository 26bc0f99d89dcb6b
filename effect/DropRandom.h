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
// The calling thread's state, for tests and benchmarks that run two engines
// from one point of the sequence. The plug-in itself never sets it.
uint32_t DropRandomState();
void SetDropRandomState(uint32_t state);

// The calling thread's sequence held in a local for one loop of draws and
// handed back when the holder ends. The thread's own state is emulated
// thread-local storage in the plug-in, whose look-up costs many times a
// draw; a run of mostly empty drops is little else. While one is held,
// nothing on the thread may draw through DropRandom().
class HeldDropRandom {
public:
    HeldDropRandom() : state_(DropRandomState()) {}
    ~HeldDropRandom() { SetDropRandomState(state_); }
    HeldDropRandom(const HeldDropRandom&) = delete;
    HeldDropRandom& operator=(const HeldDropRandom&) = delete;
    int32_t Next() {
        state_ = NextDropRandomState(state_);
        return DropRandomResult(state_);
    }

private:
    uint32_t state_;
};

// The state `draws` draws after `state`, reached by squaring the step
// rather than taking it `draws` times, for a host that knows how far a
// plug-in's sequence has gone and wants the drops it draws next.
constexpr uint32_t DropRandomStateAfter(uint32_t state, uint64_t draws) {
    uint32_t multiplier = 1, increment = 0;                                   // of the steps taken so far
    uint32_t stepMultiplier = dropRandomMultiplier, stepIncrement = dropRandomIncrement;  // of 2^k steps
    for (; draws > 0; draws >>= 1) {
        if (draws & 1) {
            multiplier *= stepMultiplier;
            increment = increment * stepMultiplier + stepIncrement;
        }
        stepIncrement = (stepMultiplier + 1) * stepIncrement;
        stepMultiplier *= stepMultiplier;
    }
    return multiplier * state + increment;
}
