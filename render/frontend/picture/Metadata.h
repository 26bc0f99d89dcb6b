#pragma once
// The metadata of a picture that its result carries over (Picture.h,
// ResultMetadata.h).
#include <cstdint>
#include <vector>

#include "render/frontend/picture/PngText.h"

namespace frontend {

// What a result carries over from its input.
struct Metadata {
    std::vector<uint8_t> icc, exif, xmp;
    std::vector<uint8_t> iptc;  // a JPEG's IPTC record (keywords, caption, credit)
    std::vector<PngText> pngText;  // a PNG's text chunks
    double xres = 0, yres = 0;  // pixels per millimetre, 0 when not known
    bool stripped = false;      // no EXIF block at all, not even one libvips would make up
    bool losslessWebp = false;  // the input is a WebP stored lossless: so is a WebP result
};

}  // namespace frontend
