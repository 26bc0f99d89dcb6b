#pragma once
// The engine that runs: the same drops as ScatterDropsDirect, byte for byte
// in both buffers, with the per-pixel transcendental work taken from the
// lens tables (LensTable.h) and the rest in integers.
//
// A drop goes the table way when it has a table (radius 1..100), its square
// and one-pixel ring lie inside the area, and the buffers hold every pixel
// of the area in its own row (rowStride >= width * planeCount and the last
// row inside lastSampleIndex): then none of the direct code's clamps can
// act. Every other drop (small areas, oversized radii, odd buffers) is drawn
// by the direct functions themselves, RenderDropLens and SmoothDropDisk.
#include <cstdint>

#include "effect/DirectDrops.h"
#include "effect/ScatterDrops.h"

// One drop: the lens, then the smoothing, as RenderDropLens followed by
// SmoothDropDisk with the engine's lens factor.
void DrawDropFast(const DropCanvas& canvas, int32_t cx, int32_t cy, int32_t radius);

// Whether DrawDropFast takes the table way for this drop (for tests that
// must know which way they exercise).
bool DropUsesLensTable(const DropCanvas& canvas, int32_t cx, int32_t cy, int32_t radius);

// Whether the buffers hold every pixel of the area in its own row: rows do
// not overlap, the last row ends inside lastSampleIndex.
bool BuffersHoldArea(const DropCanvas& canvas);

// For drawing on several threads: DrawDropFast with `buffersHoldArea` known,
// taking only tables already built (BuiltLensTable) and never building one;
// a drop whose table is missing is drawn by the direct code.
void DrawDropWithBuiltTables(const DropCanvas& canvas, bool buffersHoldArea, const Drop& drop);

// Asks the cache for the rows of a drop's square and ring, in both buffers,
// ahead of their use; the drops land anywhere in images far larger than
// the cache, and each of their rows lies on another page. Only for buffers
// that hold the area; drops that meet an edge are left out.
void PrefetchDropSquare(const DropCanvas& canvas, const Drop& drop);

// The whole run, with the contract of ScatterDrops and ScatterDropsDirect:
// the same draws, the same count and placement, the same bytes.
void ScatterDropsFast(uint8_t* output, const Rect32& area, int32_t rowStride,
                      uint8_t* working, const DropSettings& settings);
