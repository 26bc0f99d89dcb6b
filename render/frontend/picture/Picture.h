#pragma once
// Pictures as the plug-in takes them: read with libvips, turned upright,
// brought to 8-bit gray, gray and alpha, RGB or RGBA (the results are
// written by PictureWriting.h).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/frontend/picture/Metadata.h"
#include "render/frontend/picture/PictureHeader.h"

namespace frontend {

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

// Starts libvips; quiet: its warnings would only repeat the errors reported.
bool StartImageLibrary(const char* program);

}  // namespace frontend
