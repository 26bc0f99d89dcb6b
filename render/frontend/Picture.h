#pragma once
// Pictures as the plug-in takes them: read with libvips, turned upright,
// brought to 8-bit gray, gray and alpha, RGB or RGBA; and the rendered
// pixels written back with the metadata of the picture they came from.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/frontend/OutputFormat.h"

namespace frontend {

// What the file's header says, read before anything else starts.
struct PictureHeader {
    std::string loader;  // libvips' loader, e.g. "jpegload"
    int width = 0, height = 0;  // upright
    int planes = 0;             // as the plug-in gets them
    int orientation = 1;        // EXIF orientation, 1 to 8
    std::string depth;          // the sample type when it is not 8 bits, e.g. "16-bit"
};

// What a result carries over from its input.
struct Metadata {
    std::vector<uint8_t> icc, exif, xmp;
    double xres = 0, yres = 0;  // pixels per millimetre, 0 when not known
};

// Pixels in the plug-in's layout: rows packed, planes interleaved.
struct Pixels {
    int width = 0, height = 0, planes = 0;
    std::unique_ptr<uint8_t, void (*)(void*)> data{nullptr, nullptr};
    size_t Bytes() const { return size_t(width) * height * planes; }
};

// The header of `path`, without decoding: false with `problem` in plain
// words (missing, unreadable, not a picture, truncated, too many planes).
bool ReadHeader(const std::string& path, PictureHeader& header, std::string& problem);

// Decodes `path` upright into the plug-in's layout. `notes` gets what the
// user should know about the conversion ("rendered at 8 bits from 16-bit").
bool DecodePicture(const std::string& path, Pixels& pixels, Metadata& metadata, std::string& notes,
                   std::string& problem);

// Allocates pixels for a picture of that size (not cleared); no data when
// there is no memory for them.
Pixels AllocatePixels(int width, int height, int planes);

// Writes `pixels` in `format` to the open file `fd`, with the metadata of
// the input they were rendered from made true of them (ResultMetadata.h);
// `notes` gets what the format changed (a JPEG holds no alpha plane),
// `problem` why the file could not be written.
bool WritePicture(const Pixels& pixels, const Metadata& metadata, OutputFormat format, int quality, int fd,
                  std::string& notes, std::string& problem);

// Starts libvips; quiet: its warnings would only repeat the errors reported.
bool StartImageLibrary(const char* program);

}  // namespace frontend
