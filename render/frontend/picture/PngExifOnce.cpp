/*
 * Follows the stream as a small state machine: the signature, then for each chunk an eight-byte
 * header and a body. The counters live in the object, so a call may end anywhere, even inside a
 * header. One object serves one PNG, fed in stream order; after a false the counters have already
 * moved on, so the same bytes cannot be offered again.
 */
#include "render/frontend/picture/PngExifOnce.h"

#include <algorithm>
#include <cstring>

namespace frontend {

bool PngExifOnce::Pass(const uint8_t* data, size_t length, const Out& out) {
    while (length) {
        size_t n = 0;
        if (signatureLeft_) {
            n = std::min(signatureLeft_, length);
            signatureLeft_ -= n;
            if (!out(data, n)) return false;
        } else if (bodyLeft_) {
            n = size_t(std::min<uint64_t>(bodyLeft_, length));
            bodyLeft_ -= n;
            if (!dropping_ && !out(data, n)) return false;
        } else {
            n = std::min(sizeof header_ - headerBytes_, length);
            std::memcpy(header_ + headerBytes_, data, n);
            headerBytes_ += n;
            if (headerBytes_ == sizeof header_) {
                headerBytes_ = 0;
                const uint32_t chunkLength = uint32_t(header_[0]) << 24 | uint32_t(header_[1]) << 16 |
                                             uint32_t(header_[2]) << 8 | header_[3];
                const bool exif = std::memcmp(header_ + 4, "eXIf", 4) == 0;
                dropping_ = exif && exifSeen_;
                exifSeen_ |= exif;
                if (!before_.empty() && std::memcmp(header_ + 4, "IDAT", 4) == 0) {
                    if (!out(before_.data(), before_.size())) return false;
                    before_.clear();
                }
                // The CRC's 4 bytes follow even an empty chunk; 64 bits keep a length near 2^32
                // from wrapping.
                bodyLeft_ = uint64_t(chunkLength) + 4;
                if (!dropping_ && !out(header_, sizeof header_)) return false;
            }
        }
        data += n;
        length -= n;
    }
    return true;
}

}  // namespace frontend
