/*
 * Reads a job's pixels and then its verdict on a second thread, which alone writes the result
 * until the join in Wait hands it over, so no lock is needed.
 */
#include "render/server/PixelArrival.h"

#include "render/server/PipeStream.h"

namespace render {

namespace rp = renderprotocol;

PixelArrival::PixelArrival(HANDLE in, uint8_t* into, const rp::JobHeader& job) {
    const uint64_t bytes = rp::ImageBytes(job.width, job.height, job.planes);
    // The job is copied into the thread, which may outlive the caller's reference.
    reader_ = std::thread([this, in, into, bytes, job] {
        try {
            arrived_.pixels = into ? ReadExactly(in, into, static_cast<size_t>(bytes)) : Skip(in, bytes);
            if (arrived_.pixels != rp::ReadResult::complete) return;
            arrived_.verdict = rp::ReadVerdict([in](void* to, size_t n) { return ReadExactly(in, to, n); }, job);
        } catch (...) {  // no room for the verdict's words: the stream is as good as broken
            arrived_.pixels = rp::ReadResult::failed;
        }
    });
}

PixelArrival::~PixelArrival() { Wait(); }

const Arrived& PixelArrival::Wait() {
    // Only the first call joins; later ones, the destructor's included, return at once.
    if (reader_.joinable()) reader_.join();
    return arrived_;
}

}  // namespace render
