// How large a picture the render server's 32-bit process really renders
// under Wine: each size given is rendered in turn, in one large-address-aware
// process as the server does (document and the plug-in's working copy, the
// parameters dialog answered), and reported as rendered, refused or left
// unchanged. Not a test: it prints figures only.
//   ombrel_render_capacity_bench MEBIBYTES... (RGBA pictures 4096 pixels wide)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "testhost/render/RenderJob.h"

namespace {

uint64_t Checksum(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const uint64_t mebibytes = std::strtoull(argv[i], nullptr, 10);
        renderprotocol::JobHeader job{4096, static_cast<uint32_t>((mebibytes << 20) / (4096 * 4)), 4, 0, 0, 0};
        testhost::Document picture{static_cast<int32_t>(job.width), static_cast<int32_t>(job.height), 4, {}};
        try {
            picture.pixels.resize(renderprotocol::ImageBytes(job.width, job.height, job.planes));
        } catch (const std::bad_alloc&) {
            std::printf("%6llu MiB: no memory for the document\n", static_cast<unsigned long long>(mebibytes));
            std::fflush(stdout);
            continue;
        }
        for (size_t k = 0; k < picture.pixels.size(); ++k) picture.pixels[k] = static_cast<uint8_t>(k * 7 + k / 4096);
        const uint64_t before = Checksum(picture.pixels);
        const render::JobOutcome outcome = render::RenderPicture(job, picture);
        const bool changed = !picture.pixels.empty() && Checksum(picture.pixels) != before;
        std::printf("%6llu MiB (%u x %u RGBA): %s%s\n", static_cast<unsigned long long>(mebibytes), job.width,
                    job.height, outcome.done ? (changed ? "rendered" : "DONE but unchanged") : "FAIL: ",
                    outcome.done ? "" : outcome.message.c_str());
        if (outcome.done)
            std::printf("          Start %.0f ms, rendering %.0f ms\n", outcome.header.startMilliseconds,
                        outcome.header.renderMilliseconds);
        std::fflush(stdout);
    }
    return 0;
}
