#pragma once
// libpng 1.6.39, which libvips writes PNGs with, writes the eXIf chunk it
// is given twice: before the pixels and again after them (png_write_end
// repeats what png_write_info wrote). PNG allows one, and checkers refuse
// the file. This passes a PNG stream on as it is written, chunk by chunk,
// leaving out every eXIf chunk after the first; no chunk is changed. It
// also puts chunks of the front end's own (PngText.h) before the first
// IDAT, where readers look for what describes the picture.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace frontend {

class PngExifOnce {
public:
    // `before` holds whole chunks to go before the first IDAT chunk.
    explicit PngExifOnce(std::vector<uint8_t> before = {}) : before_(std::move(before)) {}
    using Out = std::function<bool(const uint8_t* data, size_t length)>;
    // Takes the next `length` bytes of the stream and gives `out` those it
    // keeps; false when `out` fails.
    bool Pass(const uint8_t* data, size_t length, const Out& out);

private:
    size_t signatureLeft_ = 8;
    uint8_t header_[8] = {};  // a chunk's length and type, as they arrive
    size_t headerBytes_ = 0;
    uint64_t bodyLeft_ = 0;  // of the chunk's data and CRC
    bool dropping_ = false, exifSeen_ = false;
    std::vector<uint8_t> before_;  // given out, then emptied
};

}  // namespace frontend
