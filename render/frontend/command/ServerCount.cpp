#include "render/frontend/command/ServerCount.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "render/protocol/RenderProtocol.h"

namespace frontend {

namespace {

// What a lane takes besides its pictures: the server's Wine process with
// the plug-in (most of it shared with the other servers), and the front
// end's share of libvips.
constexpr uint64_t laneFixedBytes = uint64_t{32} << 20;
// A lane holds a picture's pixels at most five times over: the server's
// two, the front end's result and the strips of the next picture (both
// kept from one picture to the next, as fresh blocks cost a page fault
// per page), the codecs' buffers.
constexpr uint64_t picturesPerLane = 5;
// The default stops here, where more servers measured no faster.
constexpr int mostServersByDefault = 8;

int UsableProcessors() { return std::max<int>(1, int(UsableProcessorList().size())); }

// MemAvailable, or 0 when the kernel does not say.
uint64_t AvailableBytes() {
    std::ifstream info("/proc/meminfo");
    std::string name;
    uint64_t kib = 0;
    std::string unit;
    while (info >> name >> kib >> unit)
        if (name == "MemAvailable:") return kib << 10;
    return 0;
}

}  // namespace

std::vector<int> UsableProcessorList() {
    std::vector<int> usable;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return usable;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) usable.push_back(cpu);
    return usable;
}

std::vector<int> ServerProcessors(const std::vector<int>& usable, int server, int servers) {
    const int n = int(usable.size());
    if (servers <= 2 || n == 0) return usable;
    const int share = (n + servers - 1) / servers;
    const int width = std::min(n, 2 * share);
    const int first = int(int64_t(server) * n / servers);
    std::vector<int> window;
    for (int k = 0; k < width; ++k) window.push_back(usable[size_t((first + k) % n)]);
    return window;
}

uint64_t LaneBytes(uint64_t pixelBytes) { return laneFixedBytes + picturesPerLane * pixelBytes; }

uint64_t LargestPictureBytes(const std::vector<Job>& jobs) {
    uint64_t largest = 0;
    for (const Job& job : jobs)
        largest = std::max(largest, renderprotocol::ImageBytes(uint32_t(job.header.width),
                                                               uint32_t(job.header.height),
                                                               uint32_t(job.header.planes)));
    return largest;
}

int ServerCount(const CommandLine& line, const std::vector<Job>& jobs) {
    const int pictures = int(jobs.size());
    if (pictures <= 1) return 1;
    if (line.jobs > 0) return std::min(line.jobs, pictures);
    if (line.interactive) return 1;
    const uint64_t byMemory = AvailableBytes() / 2 / LaneBytes(LargestPictureBytes(jobs));
    // One for every two processors, the odd one counted.
    const uint64_t servers = std::min({uint64_t((UsableProcessors() + 1) / 2), byMemory,
                                       uint64_t(pictures), uint64_t(mostServersByDefault)});
    return servers < 1 ? 1 : int(servers);
}

}  // namespace frontend
