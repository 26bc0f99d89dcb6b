#pragma once
// What the stand-in host delivered to a run, rebuilt from its document, and
// what the reference engine makes of it: the expectations of run tests.
#include <thread>
#include <vector>

#include "effect/DirectDrops.h"
#include "testhost/StandInHost.h"

namespace runtest {

// The delivered storage (guards, rows, padding) as it was before the run.
inline std::vector<uint8_t> AsDelivered(testhost::StandInHost& host) {
    using testhost::DeliveredArea;
    const DeliveredArea& d = host.Delivered();
    testhost::Document& doc = host.GetDocument();
    std::vector<uint8_t> bytes(d.storage.size(), DeliveredArea::guardByte);
    const int32_t width = d.rect.right - d.rect.left, height = d.rect.bottom - d.rect.top;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bytes.data() + DeliveredArea::guardSize + static_cast<size_t>(y) * d.rowStride;
        for (int32_t x = 0; x < width; ++x)
            for (int32_t k = 0; k < d.planes; ++k) {
                const int32_t dx = d.rect.left + x, dy = d.rect.top + y, dk = d.firstPlane + k;
                const bool inside = dx >= 0 && dy >= 0 && dx < doc.width && dy < doc.height && dk < doc.planes;
                row[x * d.planes + k] = inside ? doc.At(dx, dy, dk) : 0;
            }
        for (int32_t p = width * d.planes; p < d.rowStride; ++p) row[p] = 0xA5;
    }
    return bytes;
}

// The delivered storage after the reference engine's first run on a fresh
// thread, with the given parameters.
inline std::vector<uint8_t> RenderedByReference(testhost::StandInHost& host, int32_t amount = 40,
                                                int32_t size = 20) {
    using testhost::DeliveredArea;
    std::vector<uint8_t> bytes = AsDelivered(host);
    const DeliveredArea& d = host.Delivered();
    uint8_t* pixels = bytes.data() + DeliveredArea::guardSize;
    const size_t n = d.Size();
    std::vector<uint8_t> working(pixels, pixels + n);
    const Rect32 area{d.rect.top, d.rect.left, d.rect.bottom, d.rect.right};
    std::thread([&] {
        ScatterDropsDirect(pixels, area, d.rowStride, working.data(),
                           DropSettings{d.planes, static_cast<int32_t>(n) - 1, amount, size});
    }).join();
    return bytes;
}

}  // namespace runtest
