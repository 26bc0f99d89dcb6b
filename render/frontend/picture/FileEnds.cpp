#include "render/frontend/picture/FileEnds.h"

#include <cstring>

namespace frontend {

namespace {

uint32_t BigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

Completeness PngCompleteness(const uint8_t* bytes, size_t size) {
    size_t at = 8;
    while (at + 12 <= size) {
        const uint64_t length = BigEndian32(bytes + at);
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) return Completeness::complete;
        at += 12 + length;
    }
    return Completeness::truncated;
}

// Walks the marker segments; in entropy-coded data a marker is 0xFF followed
// by anything but 0x00 (a stuffed byte) and the restart markers D0..D7.
// Camera files may carry more after EOI (a motion photo's video), so the
// first EOI after a scan ends the picture.
Completeness JpegCompleteness(const uint8_t* bytes, size_t size) {
    size_t at = 2;
    bool scanned = false;
    while (at < size) {
        if (bytes[at] != 0xFF) return Completeness::unknown;  // broken, not cut short: the decoder will say how
        while (at < size && bytes[at] == 0xFF) ++at;
        if (at >= size) break;
        const uint8_t marker = bytes[at++];
        if (marker == 0xD9) return scanned ? Completeness::complete : Completeness::truncated;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (at + 2 > size) break;
        at += (size_t(bytes[at]) << 8) | bytes[at + 1];
        if (marker != 0xDA) continue;
        scanned = true;
        for (;;) {
            const void* ff = at < size ? std::memchr(bytes + at, 0xFF, size - at) : nullptr;
            if (!ff) return Completeness::truncated;
            at = static_cast<const uint8_t*>(ff) - bytes;
            if (at + 1 >= size) return Completeness::truncated;
            const uint8_t next = bytes[at + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                at += next == 0xFF ? 1 : 2;
                continue;
            }
            break;
        }
    }
    return Completeness::truncated;
}

Completeness WebpCompleteness(const uint8_t* bytes, size_t size) {
    const uint64_t riff = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 | uint32_t(bytes[7]) << 24;
    return riff + 8 <= size ? Completeness::complete : Completeness::truncated;
}

}  // namespace

Completeness CompletenessOf(const uint8_t* bytes, size_t size) {
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(bytes, pngSignature, 8) == 0) return PngCompleteness(bytes, size);
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return JpegCompleteness(bytes, size);
    if (size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WEBP", 4) == 0)
        return WebpCompleteness(bytes, size);
    return Completeness::unknown;
}

}  // namespace frontend
