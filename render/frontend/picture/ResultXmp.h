#pragma once
// A result's XMP packet, through Exempi: what describes the pixels is made
// true of the result, everything else is kept. A packet past the limits of
// XmpBounds.h never reaches Exempi.
#include <cstdint>
#include <string>
#include <vector>

namespace frontend {

// `xmp` for an upright result of `width` x `height`: tiff:Orientation 1,
// the dimensions it gives (tiff:ImageWidth and ImageLength,
// exif:PixelXDimension and PixelYDimension) those of the result, and no
// xmp:Thumbnails, which show the picture it came from. The bytes as they
// were (up to a NUL with more after it) when nothing needs changing or
// Exempi cannot read the packet, and
// when the packet is past the limits but names none of those properties.
// Empty when it is past them and names one: `note` then says why it was
// left out. `note` also tells of an extended part the packet points to,
// which libvips does not read.
std::vector<uint8_t> XmpForResult(const std::vector<uint8_t>& xmp, int width, int height, std::string& note);

// The orientation `xmp` gives (tiff:Orientation, 1 to 8); 0 when it gives
// none, or none Exempi can read; 0 too for a packet past the limits
// (XmpBounds.h), which Exempi never reads.
int XmpOrientation(const std::vector<uint8_t>& xmp);

}  // namespace frontend
