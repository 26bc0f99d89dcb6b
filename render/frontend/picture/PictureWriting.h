#pragma once
// The rendered pixels written back as a result file, in the format its
// extension chose, with the metadata of the picture they came from.
#include <string>

#include "render/frontend/picture/ArrivingPixels.h"
#include "render/frontend/picture/Metadata.h"
#include "render/frontend/picture/OutputFormat.h"

namespace frontend {

// How a result is encoded, as the command line asks.
struct Encoding {
    const OutputFormat* format = nullptr;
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

}  // namespace frontend
