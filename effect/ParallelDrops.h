#pragma once
// The table-driven engine on several threads, byte for byte the run of
// ScatterDropsFast.
//
// The calling thread takes every draw of the random sequence, in order, and
// schedules each drop that can change a pixel (radius 1 or more). The area
// is cut into one band of rows per thread; a drop belongs to the band of its
// centre, and each thread draws its band's drops in the order of the
// sequence. A drop's footprint is everything it reads or writes: its
// square, the ring of the smoothing and the lens sources, all within one
// pixel of the square and clamped to the area. Two drops whose footprints do
// not meet commute; for those that meet, the later one waits. The calling
// thread finds them through a coarse grid of tiles that remembers the last
// drop to touch each tile: a drop waits for the last earlier drop of each
// other band that touched one of its tiles (and, through the chain of
// drops before it, for every earlier drop that met it). Drops of one band
// are drawn in order anyway. A drop far from its band's edges waits for
// nothing.
//
// Drops travel from the calling thread to the others in a ring of bounded
// batches, so memory stays small whatever the count. The calling thread also
// draws a band of its own and fills the ring whenever it has to wait.
#include <cstdint>

#include "effect/Coordinates.h"
#include "effect/RainDrops.h"

// The contract of ScatterDrops, on up to `threads` threads (the calling
// thread included); runs that cannot be split (one thread, too few rows,
// buffers whose rows overlap) go to the sequential engine.
void ScatterDropsParallel(uint8_t* output, const Rect32& area, int32_t rowStride, uint8_t* working,
                          const DropSettings& settings, int32_t threads);
