#pragma once
// The table-driven engine on several threads, byte for byte the run of
// ScatterDropsFast.
//
// The calling thread takes every draw of the random sequence, in order, and
// numbers the drops that can change a pixel (radius 1 or more). A drop's
// footprint is everything it reads or writes: its square, the ring of the
// smoothing and the lens sources, all within one pixel of the square and
// clamped to the area. Two drops whose footprints do not meet commute; of
// two that meet, the later must wait for the earlier. The calling thread
// finds them through a coarse grid of tiles that remembers the last drop to
// touch each tile: a drop's predecessors are the last drops of its tiles,
// and each of those waited for the drop before it on the same tile, so a
// drop that starts after its predecessors starts after every earlier drop
// that meets it.
//
// The drops wait in a ring with their predecessors. Every thread, the
// calling one included, takes the next few drops in order and draws each as
// soon as its predecessors are drawn; so a thread holds up only the drops
// that meet its own, and a thread that the system pauses delays no one else.
// The calling thread keeps the ring filled and draws when it is full. A
// slot of the ring is refilled only when its drop is drawn, which also
// keeps memory bounded whatever the count.
#include <cstdint>

#include "effect/Coordinates.h"
#include "effect/ScatterDrops.h"

// The contract of ScatterDrops, on up to `threads` threads (the calling
// thread included), or with `copyFirst` that of CopyAndScatterDrops; runs
// that cannot be split (one thread, buffers whose rows overlap or run past
// the end) go to the sequential engine. Missing lens tables and the copy
// are made by the same threads before the first drop.
void ScatterDropsParallel(uint8_t* output, const Rect32& area, int32_t rowStride, uint8_t* working,
                          const DropSettings& settings, int32_t threads, bool copyFirst);
