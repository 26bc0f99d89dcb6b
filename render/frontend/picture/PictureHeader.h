#pragma once
// What a picture file's header says, as the front end reads it (ReadHeader
// in Picture.h).
#include <string>

namespace frontend {

// What the file's header says, read before anything else starts.
struct PictureHeader {
    std::string loader;  // libvips' loader, e.g. "jpegload"
    int width = 0, height = 0;  // upright
    int planes = 0;             // as the plug-in gets them
    int orientation = 1;        // EXIF orientation, 1 to 8
    std::string depth;          // the sample type when it is not 8 bits, e.g. "16-bit"
};

}  // namespace frontend
