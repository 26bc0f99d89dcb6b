#pragma once
// The metadata a result is written with: its input's, with every piece
// that describes the pixels made true of the rendered, upright picture.
#include <string>
#include <vips/vips8>

#include "render/frontend/picture/Metadata.h"
#include "render/frontend/picture/OutputFormat.h"

namespace frontend {

// `input`'s metadata for `result`, to be written as `format`: an EXIF
// thumbnail made anew from the result (or removed when it cannot be) and
// IFD 0's dimensions the result's (ResultExif.h), the XMP's orientation,
// dimensions and thumbnails corrected (ResultXmp.h). The EXIF orientation
// and the Exif IFD's dimensions libvips sets itself when it writes the
// block. `notes` gets, for the picture's line, what the result goes
// without: a packet past the limits, and what libvips would not write
// into `format` (a probe of one pixel, written and read back, shows it).
Metadata MetadataForResult(const Metadata& input, const vips::VImage& result, const OutputFormat& format,
                           std::string& notes);

// What --strip leaves of `input`'s metadata: nothing that tells of the
// camera, the place, the people or the picture in words (EXIF, XMP, IPTC,
// text); the colour profile, without which the colours would change, the
// resolution and how the input was stored stay. A kind of metadata added
// to Metadata is to be cleared here when it tells such things.
Metadata StrippedMetadata(const Metadata& input);

}  // namespace frontend
