/*
 * Paints drops as filled circles into one byte per pixel and saves them as a PNG. Allocate has to
 * succeed first, since Cover clips to the size it sets; overlapping drops merely write the same
 * value again. Write lets libvips read the pixels in place and sends the PNG to the descriptor
 * through a FileTarget.
 */
#include "render/frontend/picture/DropMask.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vips/vips8>

#include "render/frontend/picture/FileTarget.h"
#include "render/frontend/picture/LibraryTurns.h"

namespace frontend {

namespace {

constexpr uint8_t covered = 255;

}  // namespace

bool DropMask::Allocate(uint32_t width, uint32_t height) {
    try {
        pixels_.assign(size_t(width) * height, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The size is taken only once the memory is there, so a failed Allocate does not leave a size
    // larger than the pixels.
    width_ = width;
    height_ = height;
    return true;
}

void DropMask::Cover(const renderprotocol::DropRecord& drop) {
    // In 64 bits the squares have room and cx - r can fall below zero before it is clipped.
    const int64_t r = drop.radius, cx = drop.cx, cy = drop.cy;
    if (r <= 0) return;
    const int64_t top = std::max<int64_t>(cy - r, 0), bottom = std::min<int64_t>(cy + r, height_);
    for (int64_t y = top; y < bottom; ++y) {
        const int64_t dy = y - cy;
        if (dy * dy >= r * r) continue;
        // The row's span inside the circle: dx^2 < r^2 - dy^2.
        int64_t reach = 0;
        while ((reach + 1) * (reach + 1) < r * r - dy * dy) ++reach;
        // The right end is exclusive. With r = 5 and dy = 3, 25 - 9 leaves 16, so reach stops at 3
        // (4 * 4 is not below 16) and the row gets the 7 pixels from cx - 3 to cx + 3.
        const int64_t left = std::max<int64_t>(cx - reach, 0), right = std::min<int64_t>(cx + reach + 1, width_);
        if (left < right) std::memset(&pixels_[size_t(y) * width_ + size_t(left)], covered, size_t(right - left));
    }
}

bool DropMask::Write(int fd, std::string& problem) const {
    const LibraryTurns::Together turn;
    FileTarget file(fd, true);
    try {
        // The image does not copy pixels_, so they have to stay unchanged until the save is done.
        vips::VImage mask = vips::VImage::new_from_memory(const_cast<uint8_t*>(pixels_.data()), pixels_.size(),
                                                          int(width_), int(height_), 1, VIPS_FORMAT_UCHAR)
                                .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
        mask.pngsave_target(file.Target());
        // A saver may leave a failed write of its last bytes unsaid.
        if (!file.Error().empty()) {
            problem = file.Error();
            return false;
        }
    } catch (const vips::VError& e) {
        // The target's own error goes before libvips' words; the buffer is then cleared so that
        // they do not turn up in a later message.
        problem = file.Error().empty() ? std::string(e.what()) : file.Error();
        vips_error_clear();
        return false;
    }
    return true;
}

}  // namespace frontend
