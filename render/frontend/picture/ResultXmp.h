#pragma once
// A result's XMP packet, through Exempi: what describes the pixels is made
// true of the result, everything else is kept.
#include <cstdint>
#include <vector>

namespace frontend {

// `xmp` for an upright result of `width` x `height`: tiff:Orientation 1,
// the dimensions it gives (tiff:ImageWidth and ImageLength,
// exif:PixelXDimension and PixelYDimension) those of the result, and no
// xmp:Thumbnails, which show the picture it came from. The bytes as they
// were when nothing needs changing or Exempi cannot read the packet.
std::vector<uint8_t> XmpForResult(const std::vector<uint8_t>& xmp, int width, int height);

// The orientation `xmp` gives (tiff:Orientation, 1 to 8); 0 when it gives
// none, or none Exempi can read.
int XmpOrientation(const std::vector<uint8_t>& xmp);

}  // namespace frontend
