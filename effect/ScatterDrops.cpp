#include <cstdint>
#include <cstring>

#include "effect/FastDrops.h"
#include "effect/ParallelDrops.h"
#include "effect/ScatterDrops.h"
#include "effect/WorkerThreads.h"

namespace {

// The time of a run on one thread, roughly: it visits about
// width x height x amount / 75 pixels whatever the size (count ~ area x
// amount / (size^2 x 100), each drop (2R)^2 pixels with R uniform in
// 0..size), some 6 ns each (under Wine, 32-bit).
int64_t DropMicroseconds(const Rect32& area, const DropSettings& settings) {
    const int64_t width = int64_t{area.right} - area.left, height = int64_t{area.bottom} - area.top;
    // Beyond 32 bits the run is refused anyway (and the product below
    // would not fit).
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX || settings.dropAmount <= 0) return 0;
    const int64_t amount = settings.dropAmount < 100 ? settings.dropAmount : 100;
    return width * height / 75 * amount / 1000 * 6;
}

}  // namespace

// The run draws with the table-driven engine, on as many threads as pay off;
// ScatterDropsDirect stays the reference both are tested against.
void ScatterDrops(uint8_t* output, const Rect32& area, int32_t rowStride,
                  uint8_t* working, const DropSettings& settings, int32_t threads) {
    if (threads <= 0) threads = DropThreadsWorthUsing(area, settings);
    if (threads > 1) ScatterDropsParallel(output, area, rowStride, working, settings, threads, false);
    else ScatterDropsFast(output, area, rowStride, working, settings);
}

void CopyAndScatterDrops(uint8_t* output, const Rect32& area, int32_t rowStride,
                         uint8_t* working, const DropSettings& settings, int32_t threads) {
    const int64_t bytes = settings.lastSampleIndex >= 0 ? int64_t{settings.lastSampleIndex} + 1 : 0;
    if (threads <= 0) threads = ThreadsForWork(DropMicroseconds(area, settings) + FreshFillMicroseconds(bytes));
    if (threads > 1) {
        ScatterDropsParallel(output, area, rowStride, working, settings, threads, true);
        return;
    }
    if (bytes > 0) std::memcpy(working, output, static_cast<size_t>(bytes));
    ScatterDropsFast(output, area, rowStride, working, settings);
}

int32_t DropThreadsWorthUsing(const Rect32& area, const DropSettings& settings) {
    return ThreadsForWork(DropMicroseconds(area, settings));
}
