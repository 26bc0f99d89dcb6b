#pragma once
// A picture's pixels that arrive in row order, filled by one thread (the
// rendered picture read from the server's pipe) while others already use
// the rows that are in (the encoder writing the result file). Rows packed,
// planes interleaved, 8-bit samples.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace frontend {

class ArrivingPixels {
public:
    // Takes memory for a picture of that size (not cleared), none of its
    // rows in yet; false when there is none. The last picture's memory is
    // kept for one of its size: a lane's results are mostly of one size,
    // and a fresh block costs a page fault per page.
    bool Allocate(int width, int height, int planes);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Planes() const { return planes_; }
    size_t Bytes() const { return size_t(width_) * height_ * planes_; }
    // The rows that are in may be read; the others are being written.
    const uint8_t* Data() const { return data_.get(); }

    // Fills every byte from `read` (which moves exactly the bytes asked for,
    // false when it cannot), in pieces, each row usable as soon as it is in.
    // False when `read` failed: the rows not in never will be.
    bool Fill(const std::function<bool(void*, size_t)>& read);
    // Waits until rows 0 to end - 1 are in; false when they never will be.
    bool WaitForRows(int end) const;

private:
    int width_ = 0, height_ = 0, planes_ = 0;
    std::unique_ptr<uint8_t, void (*)(void*)> data_{nullptr, nullptr};
    mutable std::mutex lock_;
    mutable std::condition_variable arrived_;
    int rowsIn_ = 0;
    bool broken_ = false;
};

}  // namespace frontend
