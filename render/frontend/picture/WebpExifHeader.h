#pragma once
// libvips (8.14) writes a WebP's EXIF chunk as a JPEG's APP1 segment holds
// the block, after "Exif\0\0"; the chunk holds the block itself, from its
// TIFF header on, and readers call the prefixed one an improper EXIF header.
// The finished file's chunk is put right, as a PNG's second eXIf chunk is
// left out (PngExifOnce.h).
#include <string>

namespace frontend {

// The EXIF chunk of the complete WebP file open (read and write) as `fd`
// without the "Exif\0\0" before its block, the container's sizes made to
// fit (through libwebpmux); a file whose chunk has none, or that has none,
// is left as it is. False with `problem` in plain words.
bool MendWebpExifHeader(int fd, std::string& problem);

}  // namespace frontend
