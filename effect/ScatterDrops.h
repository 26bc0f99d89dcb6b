#pragma once
#include <cstdint>

#include "effect/Coordinates.h"

// Pixel buffers: 8-bit unsigned samples with the planes of a pixel
// interleaved. The sample of plane k of the pixel in column x, row y (0 at the
// area's top-left, rows growing downward) lies at
//     y * rowStride + x * planeCount + k,
// and every valid index lies in 0 .. lastSampleIndex (rows * rowStride - 1).
// The output buffer (the host's pixels) and the working copy share this layout.

// The values of one run that the engine reads besides the buffers.
struct DropSettings {
    int32_t planeCount;       // samples per pixel, at least 1
    int32_t lastSampleIndex;  // highest valid index of both buffers
    int32_t dropAmount;       // drop density in percent
    int32_t dropSize;         // largest drop radius in pixels
};

// Paints the rain drops of one run into `output`, reading its sources from
// `working` (a copy of `output` taken before the call, also used as scratch).
// Preconditions: area not empty, rowStride positive, both buffers hold
// lastSampleIndex + 1 bytes. Draws from this thread's DropRandom sequence,
// so consecutive runs on one thread continue it.
//
// Robustness beyond the preconditions: a dropSize of 0 or less draws no drop
// and leaves the random sequence where it was (every radius would be 0, so no
// drop could change a pixel, and the count's divisor would be 0). Drops that
// reach past the right or bottom edge of a small area are clipped to the
// area and to the buffers (see DirectDrops.h); drops that fit are drawn
// exactly as if no clipping existed.
//
// Threads: `threads` is how many threads may draw, the calling thread
// included; 0 picks as many as pay off for this run on this machine (one for
// small runs and on one processor). Every draw of the random sequence stays
// on the calling thread, in order, and the bytes in both buffers are the
// same for every thread count. The other threads live only inside the call.
// A run on several threads takes one block of under a megabyte from the C
// runtime's heap for its schedule (never the module's allocation operators)
// and draws on one thread when that cannot be had.
void ScatterDrops(uint8_t* output, const Rect32& area, int32_t rowStride,
                  uint8_t* working, const DropSettings& settings, int32_t threads = 0);

// ScatterDrops on a working copy still to be made: `working` (any content,
// lastSampleIndex + 1 bytes) first receives a copy of `output`, made by the
// threads that then draw, so that a fresh block's pages are first touched
// on all of them. The same as copying `output` into `working` and then
// calling ScatterDrops. threads = 0 also counts the copy's size.
void CopyAndScatterDrops(uint8_t* output, const Rect32& area, int32_t rowStride,
                         uint8_t* working, const DropSettings& settings, int32_t threads = 0);

// The threads that ScatterDrops uses for threads = 0.
int32_t DropThreadsWorthUsing(const Rect32& area, const DropSettings& settings);
