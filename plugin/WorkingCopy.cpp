#include "plugin/WorkingCopy.h"

#include <cstring>

#include "effect/WorkerThreads.h"

namespace {

// A fresh block's pages are mapped on first touch, one fault at a time per
// thread; the copy's time is mostly those faults, so slices spread them over
// the cores. A slice is whole pages (of the block's own start) and small
// enough that threads finish close together.
constexpr size_t sliceBytes = size_t{1} << 20;

struct SliceCopy {
    uint8_t* copy;
    const uint8_t* pixels;
    size_t bytes;
    void operator()(int32_t slice) const {
        const size_t begin = static_cast<size_t>(slice) * sliceBytes;
        const size_t length = bytes - begin < sliceBytes ? bytes - begin : sliceBytes;
        std::memcpy(copy + begin, pixels + begin, length);
    }
};

}  // namespace

WorkingCopy CopyOfPixels(const uint8_t* pixels, size_t bytes, int32_t threads) {
    WorkingCopy copy(static_cast<uint8_t*>(std::malloc(bytes)));
    if (!copy) return copy;
    if (threads <= 0) threads = ThreadsWorthUsing(static_cast<int64_t>(bytes));
    SliceCopy slices{copy.get(), pixels, bytes};
    const size_t count = (bytes + sliceBytes - 1) / sliceBytes;
    if (threads <= 1 || count <= 1) {
        std::memcpy(copy.get(), pixels, bytes);
        return copy;
    }
    RunSlices(static_cast<int32_t>(count), threads, slices);
    return copy;
}
