#pragma once
// The engine's random sequence, which the placement of the drops depends on.
#include <cstdint>

// Linear congruential: state = state * 214013 + 2531011 (mod 2^32), result
// (state >> 16) & 0x7FFF. One state per thread, 1 before the thread's first
// draw, never re-seeded by the engine: 41, 18467, 6334, ...
int32_t DropRandom();
// The calling thread's state, for tests and benchmarks that run two engines
// from one point of the sequence. The plug-in itself never sets it.
uint32_t DropRandomState();
void SetDropRandomState(uint32_t state);
