/*
 * Judges from a picture's header alone whether its pixel bytes fit the protocol's limit; a picture
 * exactly at the limit passes. A refusal gives the picture's own size and the most that its number
 * of planes allows.
 */
#include "render/frontend/picture/PictureLimit.h"

#include <cstdint>
#include <cstdio>

#include "render/protocol/RenderProtocol.h"

namespace frontend {

namespace rp = renderprotocol;

namespace {

// The limit is in bytes, so the megapixels shrink as planes grow: RGB gets a third of gray's.
std::string MegapixelLimit(int planes) {
    char text[96];
    std::snprintf(text, sizeof text, "%.0f megapixels at %d plane%s", double(rp::maxImageBytes) / planes / 1e6,
                  planes, planes == 1 ? "" : "s");
    return text;
}

}  // namespace

std::string SizeProblem(const PictureHeader& header) {
    rp::JobHeader job{};
    job.width = uint32_t(header.width);
    job.height = uint32_t(header.height);
    job.planes = uint32_t(header.planes);
    if (rp::ImageBytes(job.width, job.height, job.planes) <= rp::maxImageBytes) return "";
    char size[160];
    // Multiplied as doubles, since 50000 x 50000 would overflow an int.
    std::snprintf(size, sizeof size, "is %d x %d pixels (%.1f megapixels) with %d plane%s: ", header.width,
                  header.height, double(header.width) * header.height / 1e6, header.planes,
                  header.planes == 1 ? "" : "s");
    return size + std::string("too large for the 32-bit plug-in, which takes at most ") +
           MegapixelLimit(header.planes);
}

}  // namespace frontend
