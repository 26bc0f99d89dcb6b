/*
 * Strips a JPEG-style prefix from a finished WebP's EXIF chunk, as an edit run by EditWebpFile,
 * which rewrites the file only when the edit reports a change.
 */
#include "render/frontend/picture/WebpExifHeader.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/frontend/picture/WebpFileEdit.h"

namespace frontend {

namespace {

constexpr uint8_t jpegPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};

}  // namespace

bool MendWebpExifHeader(int fd, std::string& problem) {
    return EditWebpFile(fd, "write the WebP's EXIF chunk anew", [](WebPMux* mux, std::string& problem) {
        WebPData exif{};
        // The chunk must be longer than the prefix: one of 106 bytes becomes 100, one of exactly 6
        // is left alone.
        if (WebPMuxGetChunk(mux, "EXIF", &exif) != WEBP_MUX_OK || exif.size <= sizeof jpegPrefix ||
            std::memcmp(exif.bytes, jpegPrefix, sizeof jpegPrefix) != 0)
            return WebpEdit::unchanged;
        // Copied: the chunk points into the file's bytes, which the mux
        // gives up when the chunk is replaced.
        const std::vector<uint8_t> block(exif.bytes + sizeof jpegPrefix, exif.bytes + exif.size);
        const WebPData mended{block.data(), block.size()};
        // The last argument has the mux take its own copy, since block is gone before EditWebpFile
        // assembles the file.
        if (WebPMuxSetChunk(mux, "EXIF", &mended, 1) == WEBP_MUX_OK) return WebpEdit::changed;
        problem = "libwebpmux cannot write the WebP's EXIF chunk anew";
        return WebpEdit::failed;
    }, problem);
}

}  // namespace frontend
