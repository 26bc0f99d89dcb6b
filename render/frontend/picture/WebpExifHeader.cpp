#include "render/frontend/picture/WebpExifHeader.h"

#include <webp/mux.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/frontend/picture/WholeFile.h"

namespace frontend {

namespace {

constexpr uint8_t jpegPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};

}  // namespace

bool MendWebpExifHeader(int fd, std::string& problem) {
    std::vector<uint8_t> data;
    if (!ReadWhole(fd, data, problem)) return false;
    const WebPData whole{data.data(), data.size()};
    WebPMux* mux = WebPMuxCreate(&whole, 0);
    if (!mux) {
        problem = "libwebpmux cannot read the WebP it wrote";
        return false;
    }
    bool written = true;
    WebPData exif{};
    if (WebPMuxGetChunk(mux, "EXIF", &exif) == WEBP_MUX_OK && exif.size > sizeof jpegPrefix &&
        std::memcmp(exif.bytes, jpegPrefix, sizeof jpegPrefix) == 0) {
        // Copied: the chunk points into the file's bytes, which the mux
        // gives up when the chunk is replaced.
        const std::vector<uint8_t> block(exif.bytes + sizeof jpegPrefix, exif.bytes + exif.size);
        const WebPData mended{block.data(), block.size()};
        WebPData assembled{};
        written = WebPMuxSetChunk(mux, "EXIF", &mended, 1) == WEBP_MUX_OK &&
                  WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK &&
                  Rewrite(fd, assembled.bytes, assembled.size, problem);
        if (!written && problem.empty()) problem = "libwebpmux cannot write the WebP's EXIF chunk anew";
        WebPDataClear(&assembled);
    }
    WebPMuxDelete(mux);
    return written;
}

}  // namespace frontend
