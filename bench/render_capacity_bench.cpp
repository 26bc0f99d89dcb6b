// How large a picture the render server's 32-bit process really renders
// under Wine: each size given is rendered in turn, in one large-address-aware
// process settled as the server's is, holding the document and the
// plug-in's working copy, the parameters dialog answered, and reported as
// rendered, refused or left unchanged, with the room the address space had
// before. Not a test: it prints figures only.
//   ombrel_render_capacity_bench MEBIBYTES... (RGBA pictures 4096 pixels wide)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <new>

#include "render/server/RenderJob.h"

namespace {

uint64_t Checksum(const uint8_t* bytes, size_t size) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// The largest block malloc gives now (to 1 MiB), with `held` kept.
size_t LargestBlock() {
    size_t low = 0, high = size_t{3} << 30;
    while (high - low > (1u << 20)) {
        const size_t middle = low + (high - low) / 2;
        void* p = std::malloc(middle);
        (p ? low : high) = middle;
        std::free(p);
    }
    return low;
}

// What the address space has room for: the largest block, and the largest
// beside it (a picture needs two, the document and the working copy).
std::string Room() {
    const size_t first = LargestBlock();
    void* held = std::malloc(first);
    if (!held) return "?";
    const size_t second = LargestBlock();
    std::free(held);
    return std::to_string(first >> 20) + " MiB, then " + std::to_string(second >> 20) + " MiB";
}

}  // namespace

int main(int argc, char** argv) {
    std::string problem;
    if (!render::WarmUpProcess(&problem)) {
        std::printf("%s\n", problem.c_str());
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        const uint64_t mebibytes = std::strtoull(argv[i], nullptr, 10);
        renderprotocol::JobHeader job{4096, static_cast<uint32_t>((mebibytes << 20) / (4096 * 4)), 4, 0, 0, 0, 0};
        std::printf("        room before the job: %s\n", Room().c_str());
        render::RenderJob renderJob(job);
        if (!renderJob.HoldPicture()) {
            std::printf("%6llu MiB: no memory for the document\n", static_cast<unsigned long long>(mebibytes));
            std::fflush(stdout);
            continue;
        }
        uint8_t* pixels = renderJob.Pixels();
        for (size_t k = 0; k < renderJob.Bytes(); ++k) pixels[k] = static_cast<uint8_t>(k * 7 + k / 4096);
        const uint64_t before = Checksum(pixels, renderJob.Bytes());
        const render::JobOutcome outcome = renderJob.Render();
        const bool changed = Checksum(pixels, renderJob.Bytes()) != before;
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
