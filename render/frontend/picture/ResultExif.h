#pragma once
// A result's EXIF block, through libexif: what in it describes the pixels
// (IFD 0's dimensions, the thumbnail in IFD 1) made true of the result,
// every other tag kept.
#include <cstdint>
#include <string>
#include <vector>

namespace frontend {

// What a block says of its thumbnail.
struct ExifThumbnail {
    bool present = false;
    std::vector<uint8_t> jpeg;  // the bytes when IFD 1 points to a JPEG; empty for strips of samples
    int width = 0, height = 0;  // IFD 1's own dimensions, 0 where it gives none
};

// The thumbnail of `exif`; none when libexif cannot read the block.
ExifThumbnail ThumbnailIn(const std::vector<uint8_t>& exif);

// What to do with a block's thumbnail.
enum class ThumbnailEdit { keep, replace, remove };

// `exif` for an upright result of `width` x `height`: IFD 0's ImageWidth
// and ImageLength, where present, the result's; the thumbnail kept,
// replaced by `jpeg` (IFD 1 then says it is a JPEG), or removed with all of
// IFD 1. The bytes as they were when nothing needs changing; empty when
// libexif cannot read the block.
std::vector<uint8_t> ExifForResult(const std::vector<uint8_t>& exif, int width, int height, ThumbnailEdit edit,
                                   const std::vector<uint8_t>& jpeg = {});

}  // namespace frontend
