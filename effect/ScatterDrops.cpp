#include <cstdint>

#include "effect/FastDrops.h"
#include "effect/ParallelDrops.h"
#include "effect/RainDrops.h"
#include "effect/WorkerThreads.h"

namespace {

// Pixel visits per thread below which a thread more costs more than it
// saves. A run visits about width x height x amount / 75 pixels whatever the
// size (count ~ area x amount / (size^2 x 100), each drop (2R)^2 pixels
// with R uniform in 0..size).
constexpr int64_t visitsPerThread = int64_t{1} << 20;

}  // namespace

// The run draws with the table-driven engine, on as many threads as pay off;
// ScatterDropsDirect stays the reference both are tested against.
void ScatterDrops(uint8_t* output, const Rect32& area, int32_t rowStride,
                  uint8_t* working, const DropSettings& settings, int32_t threads) {
    if (threads <= 0) threads = DropThreadsWorthUsing(area, settings);
    if (threads > 1) ScatterDropsParallel(output, area, rowStride, working, settings, threads);
    else ScatterDropsFast(output, area, rowStride, working, settings);
}

int32_t DropThreadsWorthUsing(const Rect32& area, const DropSettings& settings) {
    const int64_t width = int64_t{area.right} - area.left, height = int64_t{area.bottom} - area.top;
    // Beyond 32 bits the run is refused anyway (and the product below
    // would not fit).
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX || settings.dropAmount <= 0) return 1;
    const int64_t amount = settings.dropAmount < 100 ? settings.dropAmount : 100;
    const int64_t visits = width * height / 75 * amount;
    const int64_t worth = visits / visitsPerThread + 1;
    const int32_t machine = MachineThreads();
    return worth < machine ? static_cast<int32_t>(worth) : machine;
}
