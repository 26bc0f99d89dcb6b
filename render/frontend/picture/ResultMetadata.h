#pragma once
// The metadata a result is written with: its input's, with every piece
// that describes the pixels made true of the rendered, upright picture.
#include <vips/vips8>

#include "render/frontend/picture/Metadata.h"

namespace frontend {

// `input`'s metadata for `result`: an EXIF thumbnail made anew from the
// result (or removed when it cannot be), the XMP's orientation, dimensions
// and thumbnails corrected (ResultXmp.h). The EXIF orientation and
// dimensions libvips sets itself when it writes the block.
Metadata MetadataForResult(const Metadata& input, const vips::VImage& result);

}  // namespace frontend
