/*
 * Loops over ReadFile and WriteFile until the requested byte count has moved, telling an input
 * that ends before a message from one that ends inside it.
 */
#include "render/server/PipeStream.h"

#include <algorithm>
#include <vector>

namespace render {

namespace {

// Large enough that a picture moves in few calls, small enough that no
// single call asks Wine for a buffer of the picture's size.
constexpr size_t chunkBytes = size_t{8} << 20;

}  // namespace

ReadResult ReadExactly(HANDLE in, void* data, size_t bytes) {
    auto* at = static_cast<uint8_t*>(data);
    size_t moved = 0;
    while (moved < bytes) {
        DWORD got = 0;
        const DWORD ask = static_cast<DWORD>(std::min(bytes - moved, chunkBytes));
        if (!ReadFile(in, at + moved, ask, &got, nullptr)) {
            // A pipe whose writer has closed fails with ERROR_BROKEN_PIPE instead of reading 0
            // bytes, so both ends of input are folded into got == 0.
            const DWORD error = GetLastError();
            if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) return ReadResult::failed;
            got = 0;
        }
        if (got == 0) return moved == 0 ? ReadResult::endOfFile : ReadResult::truncated;
        moved += got;
    }
    return ReadResult::complete;
}

ReadResult Skip(HANDLE in, uint64_t bytes) {
    std::vector<uint8_t> sink(static_cast<size_t>(std::min<uint64_t>(bytes, 1 << 20)));
    bool first = true;
    while (bytes > 0) {
        const size_t part = static_cast<size_t>(std::min<uint64_t>(bytes, sink.size()));
        const ReadResult r = ReadExactly(in, sink.data(), part);
        // ReadExactly judges each part alone: if 3 MiB are due and input ends after 1 MiB, the
        // second part reports endOfFile, which is truncated for the whole.
        if (r != ReadResult::complete) return r == ReadResult::endOfFile && !first ? ReadResult::truncated : r;
        bytes -= part;
        first = false;
    }
    return ReadResult::complete;
}

bool WriteAll(HANDLE out, const void* data, size_t bytes) {
    const auto* at = static_cast<const uint8_t*>(data);
    size_t moved = 0;
    while (moved < bytes) {
        DWORD put = 0;
        const DWORD ask = static_cast<DWORD>(std::min(bytes - moved, chunkBytes));
        // A write that moves nothing counts as failure, or the loop could spin forever. With bytes
        // 0 the loop is skipped, so data may be null.
        if (!WriteFile(out, at + moved, ask, &put, nullptr) || put == 0) return false;
        moved += put;
    }
    return true;
}

}  // namespace render
