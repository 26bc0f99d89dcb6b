#pragma once
// The metadata a result is written with: its input's, with every piece
// that describes the pixels made true of the rendered, upright picture.
#include <vips/vips8>

#include "render/frontend/picture/Picture.h"

namespace frontend {

// `input`'s metadata for `result`: an EXIF thumbnail made anew from the
// result (or removed when it cannot be), the XMP's orientation, dimensions
// and thumbnails corrected (ResultXmp.h). The EXIF orientation and
// dimensions libvips sets itself when it writes the block.
Metadata MetadataForResult(const Metadata& input, const vips::VImage& result);

// What --strip leaves of `input`'s metadata: nothing that tells of the
// camera, the place, the people or the picture in words (EXIF, XMP, IPTC,
// text); the colour profile, without which the colours would change, the
// resolution and how the input was stored stay. A kind of metadata added
// to Metadata is to be cleared here when it tells such things.
Metadata StrippedMetadata(const Metadata& input);

}  // namespace frontend
