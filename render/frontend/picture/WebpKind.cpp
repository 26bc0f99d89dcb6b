#include "render/frontend/picture/WebpKind.h"

#include <cstring>

namespace frontend {

namespace {

uint32_t LittleEndian32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The chunks from `at` to `end`: VP8L or VP8 is the picture; an animation's
// first frame (ANMF) holds its own after 16 bytes of its placing.
bool LosslessIn(const uint8_t* bytes, size_t at, size_t end) {
    while (at + 8 <= end) {
        const uint8_t* chunk = bytes + at;
        const uint64_t length = LittleEndian32(chunk + 4);
        if (std::memcmp(chunk, "VP8L", 4) == 0) return true;
        if (std::memcmp(chunk, "VP8 ", 4) == 0) return false;
        if (std::memcmp(chunk, "ANMF", 4) == 0) return at + 24 <= end && LosslessIn(bytes, at + 24, end);
        at += 8 + length + (length & 1);
    }
    return false;
}

}  // namespace

bool IsLosslessWebp(const uint8_t* bytes, size_t size) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WEBP", 4) != 0) return false;
    return LosslessIn(bytes, 12, size);
}

}  // namespace frontend
