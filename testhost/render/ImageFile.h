#pragma once
// Pictures on disk for the render command: PNG or JPEG in, PNG out, as
// 8-bit samples interleaved by plane.
#include <string>

#include "testhost/StandInHost.h"

namespace render {

// Reads a PNG or JPEG with the planes the file has (gray, gray and alpha,
// RGB or RGBA). Returns false with a reason when it cannot.
bool ReadPicture(const std::string& path, testhost::Document& picture, std::string& reason);

// Writes `picture` as PNG. The bytes go to a file next to `path` first and
// replace `path` only once complete, so a failure never leaves a partly
// written picture behind.
bool WritePicture(const std::string& path, const testhost::Document& picture, std::string& reason);

}  // namespace render
