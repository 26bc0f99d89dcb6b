#pragma once
// Which file names a folder walk takes for pictures: those ending with an
// extension that one of libvips' loaders here claims (.png, .jpg, .tif,
// .webp, .gif, .heic, .jp2, ...), in any case, but for the loaders of
// tables and documents (.csv, .mat, .pdf, .svg): a data set's folders hold
// such files beside the pictures, and a result drawn from them is no
// photo. A file libvips reads by its contents alone (what ImageMagick
// reads, such as .bmp) is rendered when named, not found by a walk.
#include <string>

namespace frontend {

// Needs libvips started (StartImageLibrary).
bool IsPictureName(const std::string& name);

}  // namespace frontend
