#pragma once
// libvips (8.14) writes an EXIF block into every JPEG and WebP it saves,
// one it makes up (orientation, resolution, dimensions) when the picture
// has none. A result that is to carry no EXIF at all has that block taken
// out of the finished file.
#include <string>

#include "render/frontend/picture/OutputFormat.h"

namespace frontend {

// Removes every EXIF block from the complete `format` file open (for reading
// and writing) as `fd`, leaving every other byte of it as it was: a JPEG's
// APP1 "Exif" segments before its first scan, a WebP's EXIF chunk (with the
// container's size and flags made to fit, through libwebpmux), by the
// container libvips reads it as (the format's loader). Other formats are
// left alone. False with `problem` in the system's words.
bool RemoveExifBlock(int fd, const OutputFormat& format, std::string& problem);

}  // namespace frontend
