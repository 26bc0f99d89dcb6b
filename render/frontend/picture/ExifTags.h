#pragma once
// The tags an EXIF block holds, read from its own structure (the TIFF
// header and the IFDs it chains and points to) without libexif: libexif
// leaves out, as it reads a block, entries it finds too large or malformed,
// so only a reading of its own shows what a block lost on its way through
// libexif. Every offset and count is checked against the block, and an IFD
// met twice is read once.
#include <cstdint>
#include <string>
#include <vector>

namespace frontend {

enum class ExifTagIfd { ifd0, ifd1, exif, gps, interoperability };

struct ExifTagAt {
    ExifTagIfd ifd;
    uint16_t tag;
    bool operator==(const ExifTagAt& o) const { return ifd == o.ifd && tag == o.tag; }
};

struct ExifTagsRead {
    std::vector<ExifTagAt> tags;  // in the order met, the pointers to other IFDs and to the thumbnail left out
    // IFD 1's JPEG thumbnail, where JPEGInterchangeFormat and its length lie within the block.
    const uint8_t* thumbnail = nullptr;
    uint32_t thumbnailLength = 0;
    // Each as one SHORT or LONG, -1 when absent or otherwise: IFD 0's
    // orientation, ImageWidth and ImageLength, the Exif IFD's
    // PixelXDimension and PixelYDimension, IFD 1's compression.
    int64_t orientation = -1, width = -1, length = -1, pixelX = -1, pixelY = -1, compression = -1;
    bool read = false;  // a TIFF header was found
};

// `block`, with or without the "Exif\0\0" a JPEG's APP1 puts before it.
// The pointers into the block stay valid as long as it does.
ExifTagsRead ReadExifTags(const uint8_t* block, size_t length);

// What of `before` a block `after` made of it lacks: the names of the tags
// it lost ("MakerNote", "tag 0xc4a5" for one libexif has no name for), and
// "thumbnail" when it lost that.
std::vector<std::string> ExifTagsMissing(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after);

}  // namespace frontend
