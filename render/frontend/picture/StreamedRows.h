#pragma once
// Pictures through libvips in row order, so that decoding, the pipes and
// encoding overlap: an image's rows handed on as they are computed, and an
// image whose rows are used as they arrive.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vips/vips8>

#include "render/frontend/picture/ArrivingPixels.h"

namespace frontend {

// Computes `image` (8-bit samples) top to bottom and hands each strip of
// rows, packed, to `rows` as it is done. False when libvips failed (its
// error is set) or `rows` returned false (then `stopped` is set).
bool SinkRows(const vips::VImage& image, const std::function<bool(const uint8_t*, size_t)>& rows, bool& stopped);

// The pixels as an 8-bit image whose every region waits for its rows to
// arrive; a region whose rows never arrive fails. `pixels` must outlive it.
vips::VImage ImageOfArrivingRows(const ArrivingPixels& pixels);

// `image` through a stage of one's own: `generate` makes each region of the
// result (its `seq` is a region of `image`, its `b` is `b`), on the thread
// that computes it. `b` must outlive the result.
vips::VImage PassedThrough(const vips::VImage& image, VipsGenerateFn generate, void* b);

}  // namespace frontend
