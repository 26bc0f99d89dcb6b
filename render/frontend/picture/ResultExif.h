#pragma once
// The EXIF block's thumbnail (IFD 1), read and replaced through libexif. A
// result's thumbnail must show the result, not the picture it came from.
#include <cstdint>
#include <vector>

namespace frontend {

// Whether `exif` holds a thumbnail; `jpeg` gets it when it is a JPEG (the
// other kind, strips of samples, leaves `jpeg` empty).
bool ExifHasThumbnail(const std::vector<uint8_t>& exif, std::vector<uint8_t>& jpeg);

// `exif` with `jpeg` as its thumbnail, or with no thumbnail and no IFD 1
// when `jpeg` is empty. Every other tag is kept. Empty when libexif cannot
// read the block.
std::vector<uint8_t> ExifWithThumbnail(const std::vector<uint8_t>& exif, const std::vector<uint8_t>& jpeg);

}  // namespace frontend
