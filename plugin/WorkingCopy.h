#pragma once
// The run's copy of the delivered pixels: one block from the C runtime heap
// (not the host's blocks), owned by the run and freed before it returns.
#include <cstdint>
#include <cstdlib>
#include <memory>

struct FreeWorkingCopy {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};
using WorkingCopy = std::unique_ptr<uint8_t, FreeWorkingCopy>;

// A block of `bytes` bytes holding a copy of `pixels`, or null when the heap
// has no such block. The copy is made in slices on up to `threads` threads
// inside this call (0: as many as pay off for this size on this machine).
WorkingCopy CopyOfPixels(const uint8_t* pixels, size_t bytes, int32_t threads = 0);
