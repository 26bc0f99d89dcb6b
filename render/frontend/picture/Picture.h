#pragma once
// Pictures as the plug-in takes them: read with libvips, turned upright,
// brought to 8-bit gray, gray and alpha, RGB or RGBA; and the rendered
// pixels written back with the metadata of the picture they came from.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/frontend/picture/ArrivingPixels.h"
#include "render/frontend/picture/OutputFormat.h"
#include "render/frontend/picture/PngText.h"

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
    std::vector<uint8_t> iptc;  // a JPEG's IPTC record (keywords, caption, credit), written into JPEG only
    std::vector<PngText> pngText;  // a PNG's text chunks, written into PNG only
    double xres = 0, yres = 0;  // pixels per millimetre, 0 when not known
    bool stripped = false;      // no EXIF block at all, not even one libvips would make up
    bool losslessWebp = false;  // the input is a WebP stored lossless: so is a WebP result
};

// Where decoded pixels go, in the plug-in's layout (rows packed, planes
// interleaved): `begin` gets the upright size first, then `rows` the rows
// top to bottom as they are decoded. Either returns false to stop.
struct PixelsTo {
    std::function<bool(int width, int height, int planes)> begin;
    std::function<bool(const uint8_t* rows, size_t bytes)> rows;
};

// The header of `path`, without decoding: false with `problem` in plain
// words (missing, unreadable, not a picture, truncated, too many planes).
bool ReadHeader(const std::string& path, PictureHeader& header, std::string& problem);

// Decodes `path` upright into the plug-in's layout, handing the pixels to
// `to` as they come. `notes` gets what the user should know about the
// conversion ("rendered at 8 bits from 16-bit"). False with `problem` when
// the file fails, or with no problem when `to` stopped.
bool DecodePicture(const std::string& path, const PixelsTo& to, Metadata& metadata, std::string& notes,
                   std::string& problem);

// How a result is encoded, as the command line asks.
struct Encoding {
    OutputFormat format = OutputFormat::png;
    int quality = 0;        // 0: defaultQuality, where the format takes one
    bool lossless = false;  // a WebP result lossless
};

// Writes `pixels` as `encoding` says to the open file `fd`, each row as
// soon as it has arrived, with the metadata of the input they were rendered
// from made true of them (ResultMetadata.h); `notes` gets what the format
// changed (a JPEG holds no alpha plane) and what of the command line did
// not apply to it (--quality for a PNG), `problem` why the file could not
// be written.
bool WritePicture(const ArrivingPixels& pixels, const Metadata& metadata, const Encoding& encoding, int fd,
                  std::string& notes, std::string& problem);

// Starts libvips; quiet: its warnings would only repeat the errors reported.
bool StartImageLibrary(const char* program);

}  // namespace frontend
