/*
 * Passes a picture's rows from the thread that reads them to threads already using them. Fill
 * reads each piece without holding the lock and then publishes the new row count under it;
 * WaitForRows sleeps until that count is high enough or a read has failed. Allocate resets both,
 * so it has to come before Fill and while no one still uses the old rows.
 */
#include "render/frontend/picture/ArrivingPixels.h"

#include <glib.h>

#include <algorithm>

namespace frontend {

namespace {

// Large enough that the pipe's reads stay few, small enough that the
// encoder starts early: about a megabyte, in whole rows.
constexpr size_t pieceBytes = size_t{1} << 20;

}  // namespace

bool ArrivingPixels::Allocate(int width, int height, int planes) {
    const size_t bytes = size_t(width) * height * planes;
    if (!data_ || bytes != Bytes()) {
        data_.reset();
        data_ = {static_cast<uint8_t*>(g_try_malloc(bytes)), g_free};
    }
    width_ = width;
    height_ = height;
    planes_ = planes;
    std::lock_guard<std::mutex> hold(lock_);
    rowsIn_ = 0;
    broken_ = false;
    return data_ != nullptr;
}

bool ArrivingPixels::Fill(const std::function<bool(void*, size_t)>& read) {
    const size_t rowBytes = size_t(width_) * planes_;
    // A row of 9000 bytes gives pieces of 116 rows; one longer than pieceBytes is still read
    // whole, alone.
    const int rowsPerPiece = int(std::max<size_t>(1, pieceBytes / rowBytes));
    for (int row = 0; row < height_;) {
        const int rows = std::min(rowsPerPiece, height_ - row);
        if (!read(data_.get() + row * rowBytes, rows * rowBytes)) {
            std::lock_guard<std::mutex> hold(lock_);
            broken_ = true;
            arrived_.notify_all();
            return false;
        }
        row += rows;
        std::lock_guard<std::mutex> hold(lock_);
        rowsIn_ = row;
        arrived_.notify_all();
    }
    return true;
}

bool ArrivingPixels::WaitForRows(int end) const {
    std::unique_lock<std::mutex> hold(lock_);
    // Rows in before a failure still count: with 200 in, a wait for 150 succeeds and one for 201
    // fails.
    arrived_.wait(hold, [&] { return rowsIn_ >= end || broken_; });
    return rowsIn_ >= end;
}

}  // namespace frontend
