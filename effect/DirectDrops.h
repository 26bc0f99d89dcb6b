#pragma once
// The pieces of the rain-drop engine, one drop at a time, evaluated directly
// from their formulas. ScatterDropsDirect, built from them, is the reference
// that any faster engine must match byte for byte (same buffers, same
// DropRandom state before the call, same results in both buffers).
//
// Buffers follow the layout in ScatterDrops.h. All coordinates are pixel counts
// in the area (0 at its top-left); products that address a buffer are formed
// in 64 bits.
//
// Clipping. A pixel (x, y) is addressable when 0 <= x < width, 0 <= y < height
// and all its samples lie in the buffers, that is
//     y * rowStride + x * planeCount + planeCount - 1 <= lastSampleIndex.
// The lens and the smoothing write only addressable pixels and the copy-back
// copies only addressable pixels; the other pixels of a drop's square are
// left alone. The smoothing's 3 x 3 neighbourhood reads its samples at the
// column clamped to 0..width-1 and the row clamped to 0..height-1, and the
// resulting sample index clamped to 0..lastSampleIndex. For a drop whose disk
// and one-pixel ring lie inside the area (cx - R >= 0, cy - R >= 0,
// cx + R < width, cy + R < height) in a buffer whose rows hold their pixels
// (rowStride >= width * planeCount), none of this ever acts, so such a drop
// is drawn exactly by the plain formulas. ScatterDrops' placement guarantees
// the left and top sides; only areas narrower or shorter than 2R + 2 pixels
// produce drops that reach past the right or bottom edge.
#include <cstdint>

#include "effect/Coordinates.h"
#include "effect/DropRandom.h"
#include "effect/ScatterDrops.h"

// The lens strength that ScatterDrops hands to every RenderDropLens call.
constexpr double lensFactor = 0.4;

// ---- scattering
struct Drop {
    int32_t cx, cy, radius;
};

// (width * height * dropAmount) / (dropSize * dropSize * 100) + 1, in 64-bit
// integers, truncated toward zero. dropSize must be positive. A dividend past
// the 64-bit range (no buffer can hold such an area) saturates.
int64_t DropCount(int32_t width, int32_t height, int32_t dropAmount, int32_t dropSize);

// A drop from its three draws a, b, c: trunc(a * width / 32767.0),
// trunc(b * height / 32767.0), trunc(c * dropSize / 32767.0), then the four
// clamps in order (cx against the right edge, cy against the bottom, cx
// against the left, cy against the top).
Drop PlaceDrop(int32_t a, int32_t b, int32_t c, int32_t width, int32_t height, int32_t dropSize);

// Whether PlaceDrop gives the drop of third draw `c` (0..32767) a radius of
// 1 or more, for a positive dropSize, without the division: the quotient
// c * dropSize / 32767.0 reaches 1 exactly when the product reaches 32767,
// since the product is exact in a double and a correctly rounded quotient
// below 1 stays below it. Only such a drop can change a pixel.
constexpr bool DropHasRadius(int32_t c, int32_t dropSize) { return int64_t{c} * dropSize >= 32767; }

// ---- drawing one drop
struct DropCanvas {
    uint8_t* output;   // the host's pixels: receives the effect
    uint8_t* working;  // the run's copy: sources of the lens, scratch of the smoothing
    int32_t width, height;
    int32_t rowStride;
    int32_t planeCount;
    int32_t lastSampleIndex;
};

// The lens of one drop: every addressable pixel of the square
// [cx - R, cx + R) x [cy - R, cy + R) strictly inside the disk takes its
// samples from the working copy at the magnified source position, then is
// shaded. Reads only `working`, writes only `output`. R <= 0 draws nothing.
void RenderDropLens(const DropCanvas& canvas, int32_t cx, int32_t cy, int32_t radius, double strength);

// The zone table's offset for a pixel at `dist` from the centre of a drop of
// `radius`, at `angle` (radians, 0 toward increasing columns, positive above
// the centre); 0 where no zone applies.
int32_t DropZoneOffset(double dist, double radius, double angle);

// The offsets of the zone table, in table order, repeats included: writes at
// most `capacity` of them and returns how many there are.
int32_t DropZoneOffsets(int32_t* offsets, int32_t capacity);

// Shades one pixel of the lens by its zone.
void ShadeDropPixel(uint8_t* pixel, int32_t planeCount, double dist, double radius, double angle);

// A sample's value after arithmetic that may leave 0..255: saturated there.
constexpr uint8_t SaturatedSample(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Adds `offset` to every sample of one pixel, saturating at 0 and 255.
void AdjustPixelBrightness(uint8_t* pixel, int32_t planeCount, int32_t offset);

// After the lens: copies the drop's square from `output` back into `working`,
// then writes the 3 x 3 weighted mean (1 2 1 / 2 4 2 / 1 2 1, >> 4) of the
// working copy into every pixel strictly inside the disk where that mean lies
// in 1..254. R <= 0 does nothing.
void SmoothDropDisk(const DropCanvas& canvas, int32_t cx, int32_t cy, int32_t radius);

// ---- the whole run
// The canvas of one run, or false when the run is refused before any draw:
// an empty or oversized area, a stride or plane count that is not positive,
// no valid index, or a dropSize of 0 or less (every radius would be 0, and
// the count's divisor too, so no drop could change a pixel).
bool CanvasForRun(uint8_t* output, const Rect32& area, int32_t rowStride, uint8_t* working,
                  const DropSettings& settings, DropCanvas& canvas);

// The next drop of the sequence: three draws, then PlaceDrop.
Drop DrawNextDrop(const DropCanvas& canvas, int32_t dropSize);

// The reference engine behind ScatterDrops, with the same contract.
void ScatterDropsDirect(uint8_t* output, const Rect32& area, int32_t rowStride,
                        uint8_t* working, const DropSettings& settings);
