#pragma once
// A picture file on its own, before libvips reads it: the reasons a user
// can act on (missing, unreadable, not a regular file, empty, cut short),
// and where its structure says it ends.
#include <string>

#include "render/frontend/picture/FileEnds.h"
#include "render/frontend/picture/JpegCheck.h"

namespace frontend {

// False with `problem` in plain words when the file at `path` cannot be a
// picture; `end` gets where it ends. A JPEG that may lack only its end
// marker is read through libjpeg here already (JpegCheck.h), so that one
// cut short is refused before any work, like the other formats.
bool CheckFile(const std::string& path, std::string& problem, Completeness& end);

// Where the file at `path` ends: unknown when it cannot be read.
Completeness EndOf(const std::string& path);

// Whether the file at `path` is a WebP stored lossless (WebpKind.h).
bool IsLosslessWebp(const std::string& path);

// libjpeg's verdict on the JPEG at `path`; damaged, with the system's
// words, when it cannot be read.
JpegVerdict JpegVerdictOf(const std::string& path);

}  // namespace frontend
