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
    // Every chunk whole, but no IEND: the pixels may all be there.
    return at == size ? Completeness::endMissing : Completeness::truncated;
}

// Walks the marker segments; in entropy-coded data a marker is 0xFF followed
// by anything but 0x00 (a stuffed byte) and the restart markers D0..D7.
// Camera files may carry more after EOI (a motion photo's video), so the
// first EOI after a scan ends the picture. A file that ends in a scan's
// data, or between segments once a scan has begun, may lack only its EOI:
// whether its pixels are all there only its decoder can tell.
Completeness JpegCompleteness(const uint8_t* bytes, size_t size) {
    size_t at = 2;
    bool scanned = false;
    const auto endedHere = [&scanned] { return scanned ? Completeness::endMissing : Completeness::truncated; };
    while (at < size) {
        if (bytes[at] != 0xFF) return Completeness::unknown;  // broken, not cut short: the decoder will say how
        while (at < size && bytes[at] == 0xFF) ++at;
        if (at >= size) return endedHere();
        const uint8_t marker = bytes[at++];
        if (marker == 0xD9) return scanned ? Completeness::complete : Completeness::truncated;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (at + 2 > size) return Completeness::truncated;
        const size_t length = (size_t(bytes[at]) << 8) | bytes[at + 1];
        if (at + length > size) return Completeness::truncated;
        at += length;
        if (marker != 0xDA) continue;
        scanned = true;
        for (;;) {
            const void* ff = at < size ? std::memchr(bytes + at, 0xFF, size - at) : nullptr;
            if (!ff) return Completeness::endMissing;
            at = static_cast<const uint8_t*>(ff) - bytes;
            if (at + 1 >= size) return Completeness::endMissing;
            const uint8_t next = bytes[at + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                at += next == 0xFF ? 1 : 2;
                continue;
            }
            break;
        }
    }
    return endedHere();
}

Completeness WebpCompleteness(const uint8_t* bytes, size_t size) {
    const uint64_t riff = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 | uint32_t(bytes[7]) << 24;
    return riff + 8 <= size ? Completeness::complete : Completeness::truncated;
}

// The first page's strips or tiles lie within the file, and its directory
// with every value it points to: a file cut short loses its pixel data
// first, or the directory (libvips and libtiff write it after the pixels)
// and its values. BigTIFF and the other pages: unknown.
Completeness TiffCompleteness(const uint8_t* bytes, size_t size) {
    const bool little = bytes[0] == 'I';
    const auto number = [&](uint64_t at, int width) -> uint64_t {
        uint64_t value = 0;
        for (int i = 0; i < width; ++i) value |= uint64_t(bytes[at + i]) << (8 * (little ? i : width - 1 - i));
        return value;
    };
    if (number(2, 2) != 42) return Completeness::unknown;
    const uint64_t ifd = number(4, 4);
    if (ifd + 2 > size) return Completeness::truncated;
    const uint64_t count = number(ifd, 2);
    if (ifd + 2 + 12 * count > size) return Completeness::truncated;
    // Each tag's values: where they lie, how many, how wide.
    struct Values {
        uint64_t at = 0, count = 0;
        int width = 0;
    } offsets, lengths;
    // The sizes of TIFF's types, 1 to 12, 0 for a type it does not have.
    static const uint8_t typeSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    for (uint64_t k = 0; k < count; ++k) {
        const uint64_t entry = ifd + 2 + 12 * k;
        const uint64_t tag = number(entry, 2), type = number(entry + 2, 2), n = number(entry + 4, 4);
        // A tag's values that do not fit in the entry lie elsewhere, and the
        // directory is read whole: they too lie within the file.
        const uint64_t bytesOfValues = n * (type < sizeof typeSizes ? typeSizes[type] : 0);
        if (bytesOfValues > 4 && number(entry + 8, 4) + bytesOfValues > size) return Completeness::truncated;
        const int width = type == 3 ? 2 : type == 4 ? 4 : 0;
        if (!width) continue;
        const Values values{n * uint64_t(width) <= 4 ? entry + 8 : number(entry + 8, 4), n, width};
        if (tag == 273 || tag == 324) offsets = values;
        if (tag == 279 || tag == 325) lengths = values;
    }
    if (!offsets.width || !lengths.width || offsets.count != lengths.count) return Completeness::unknown;
    if (offsets.at + offsets.count * uint64_t(offsets.width) > size ||
        lengths.at + lengths.count * uint64_t(lengths.width) > size)
        return Completeness::truncated;
    for (uint64_t i = 0; i < offsets.count; ++i) {
        const uint64_t start = number(offsets.at + i * uint64_t(offsets.width), offsets.width);
        const uint64_t length = number(lengths.at + i * uint64_t(lengths.width), lengths.width);
        if (start + length > size) return Completeness::truncated;
    }
    return Completeness::complete;
}

}  // namespace

Completeness CompletenessOf(const uint8_t* bytes, size_t size) {
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(bytes, pngSignature, 8) == 0) return PngCompleteness(bytes, size);
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return JpegCompleteness(bytes, size);
    if (size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WEBP", 4) == 0)
        return WebpCompleteness(bytes, size);
    if (size >= 8 && (std::memcmp(bytes, "II", 2) == 0 || std::memcmp(bytes, "MM", 2) == 0))
        return TiffCompleteness(bytes, size);
    return Completeness::unknown;
}

}  // namespace frontend
