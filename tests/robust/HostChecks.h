#pragma once
// What a host can check after every call into the plug-in, whatever went
// wrong: its records changed only where the plug-in may write, its delivered
// buffer changed only inside the pixels of each row (guards and row padding
// as delivered), and after FreeLibrary no block of its own is still out, every
// service it granted was given back and the tracker reported nothing.
// Each check returns a description of what is wrong, empty when all is well.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "effect/DirectDrops.h"
#include "testhost/StandInHost.h"

namespace robust {

namespace L = testhost::layout;

// The output request as the plug-in left it, in the form in use.
inline testhost::HostRect OutRectOf(testhost::StandInHost& host) {
    return host.WideBlockInUse() ? host.Wide().GetRect32(L::wideOutRect) : host.Filter().GetRect16(L::outRect);
}

// The code a contained host failure leaves in the cell: the host's own
// code when it fits in the cell, -30100 otherwise.
inline int16_t CodeFor(int32_t hostCode) {
    return hostCode != 0 && hostCode >= INT16_MIN && hostCode <= INT16_MAX ? static_cast<int16_t>(hostCode) : -30100;
}

// The records as they were before a call.
struct RecordSnapshot {
    std::vector<uint8_t> filter, wide;
    explicit RecordSnapshot(testhost::StandInHost& host)
        : filter(host.Filter().Bytes()), wide(host.Wide().Bytes()) {}
};

struct ByteRange {
    size_t begin, end;  // [begin, end)
};

inline std::string ChangesOutside(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                                  const std::vector<ByteRange>& allowed, const char* what) {
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        const bool mayChange =
            std::any_of(allowed.begin(), allowed.end(), [&](const ByteRange& r) { return i >= r.begin && i < r.end; });
        if (!mayChange) return std::string(what) + " byte " + std::to_string(i) + " changed";
    }
    return {};
}

// The plug-in writes the output request (rectangle and planes), the two
// Prepare fields and the 32-bit block's flag; the host itself writes the
// delivered pixels' address, stride and rectangle. Nothing else may move.
inline std::string UnexpectedRecordChanges(testhost::StandInHost& host, const RecordSnapshot& before) {
    const std::vector<ByteRange> filterFields = {
        {L::prepareReplyA, L::prepareReplyB + 4}, {L::outRect, L::outLastPlane + 2}, {L::outPixels, L::outRowStride + 4}};
    const std::vector<ByteRange> wideFields = {{L::wideUses32BitCoords, L::wideUses32BitCoords + 4},
                                               {L::wideOutRect, L::wideOutRect + 16}};
    std::string problem = ChangesOutside(before.filter, host.Filter().Bytes(), filterFields, "filter record");
    if (problem.empty()) problem = ChangesOutside(before.wide, host.Wide().Bytes(), wideFields, "32-bit block");
    return problem;
}

// The delivered buffer after a run that should not have rendered into it
// (`mayRender` false), or might have (true): guards and row padding must be
// as delivered either way, and without rendering every byte.
inline std::string DeliveryDamage(testhost::StandInHost& host, bool mayRender) {
    const testhost::DeliveredArea& d = host.Delivered();
    if (!d.GuardsIntact()) return "a guard byte of the delivered buffer changed";
    if (d.storage.size() != d.storageAsDelivered.size()) return "the delivered buffer changed size";
    const int64_t width = int64_t{d.rect.right} - d.rect.left;
    const int64_t rowBytes = width * d.planes;
    const size_t guard = testhost::DeliveredArea::guardSize;
    for (size_t i = 0; i < d.Size(); ++i) {
        if (d.storage[guard + i] == d.storageAsDelivered[guard + i]) continue;
        if (!mayRender) return "the run changed delivered byte " + std::to_string(i) + " without rendering";
        if (d.rowStride > 0 && static_cast<int64_t>(i % d.rowStride) >= rowBytes)
            return "row padding byte " + std::to_string(i) + " changed";
    }
    return {};
}

// The delivered buffer as the reference engine paints it in the first run
// after a load (a fresh thread starts the random sequence at 1), with the
// stride and rectangle the host reported.
inline std::vector<uint8_t> ReferenceRendering(testhost::StandInHost& host, int32_t amount = 40, int32_t size = 20) {
    const testhost::DeliveredArea& d = host.Delivered();
    const size_t guard = testhost::DeliveredArea::guardSize;
    std::vector<uint8_t> bytes = d.storageAsDelivered;
    uint8_t* pixels = bytes.data() + guard;
    const size_t n = d.Size();
    std::vector<uint8_t> working(pixels, pixels + n);
    const Rect32 area{d.rect.top, d.rect.left, d.rect.bottom, d.rect.right};
    const int32_t stride = host.Filter().Get32(L::outRowStride);
    std::thread([&] {
        ScatterDropsDirect(pixels, area, stride, working.data(),
                           DropSettings{d.planes, static_cast<int32_t>(n) - 1, amount, size});
    }).join();
    return bytes;
}

inline bool SameServiceCalls(std::vector<testhost::ServiceCall> a, std::vector<testhost::ServiceCall> b) {
    const auto less = [](const testhost::ServiceCall& x, const testhost::ServiceCall& y) {
        return x.name != y.name ? x.name < y.name : x.version < y.version;
    };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    return a == b;
}

// After host.Unload().
inline std::string UnloadLeftovers(testhost::StandInHost& host) {
    if (host.Loaded()) return "the plug-in is still loaded";
    if (!host.liveBlocks.empty())
        return std::to_string(host.liveBlocks.size()) + " host blocks still live (" + std::to_string(host.liveBytes()) +
               " bytes)";
    if (host.unknownFrees != 0) return std::to_string(host.unknownFrees) + " frees of blocks the host never gave";
    if (!SameServiceCalls(host.granted, host.released))
        return std::to_string(host.granted.size()) + " services granted but " + std::to_string(host.released.size()) +
               " released";
    for (const std::string& line : host.debugOutput)
        if (line.rfind("MW:", 0) == 0) return "tracker reported " + line;
    return {};
}

}  // namespace robust
