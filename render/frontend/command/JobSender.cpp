#include "render/frontend/command/JobSender.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "render/frontend/report/Report.h"

namespace frontend {

namespace rp = renderprotocol;

JobSender::JobSender(ServerLink& link, std::function<bool()> greeted, SpareStrips& spare)
    : link_(link), greeted_(std::move(greeted)), spare_(spare) {}

JobSender::~JobSender() {
    if (writer_.joinable()) End(false);
}

void JobSender::Begin(const rp::JobHeader& header) {
    header_ = header;
    bytes_ = rp::ImageBytes(header.width, header.height, header.planes);
    writer_ = std::thread([this] { Write(); });
}

bool JobSender::Rows(const uint8_t* data, size_t bytes) {
    // Only this thread queues: the count is read unlocked here.
    if (queued_ + bytes > bytes_) {
        Stop("decoded to an unexpected size", false);
        return false;
    }
    Strip strip{spare_.Take(bytes), bytes};
    if (!strip.block.bytes) {
        Stop("no memory for the decoded rows (" + Megabytes(bytes) + ")", false);
        return false;
    }
    std::memcpy(strip.block.bytes.get(), data, bytes);
    std::lock_guard<std::mutex> hold(lock_);
    if (stopped_) return false;
    queued_ += bytes;
    strips_.push_back(std::move(strip));
    changed_.notify_all();
    return true;
}

bool JobSender::End(bool whole, uint64_t pick) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        ended_ = true;
        pick_ = pick;
        whole_ = whole && queued_ == bytes_;
        if (whole && !whole_ && problem_.empty()) problem_ = "decoded to an unexpected size";
        changed_.notify_all();
    }
    if (writer_.joinable()) writer_.join();
    return answered_;
}

void JobSender::Stop(std::string problem, bool linkDown) {
    std::lock_guard<std::mutex> hold(lock_);
    if (problem_.empty()) problem_ = std::move(problem);
    stopped_ = true;
    if (linkDown) linkUp_ = false;
    strips_.clear();
}

// Writes the strips as they come until the job ends; `sent` counts the
// bytes that went. False when the link broke.
bool JobSender::WriteRows(size_t& sent) {
    for (;;) {
        Strip strip;
        {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [this] { return !strips_.empty() || ended_; });
            if (strips_.empty()) return true;
            strip = std::move(strips_.front());
            strips_.pop_front();
        }
        if (!link_.Write(strip.block.bytes.get(), strip.size)) return false;
        sent += strip.size;
        spare_.Give(std::move(strip.block));
    }
}

void JobSender::Write() {
    if (!greeted_()) return Stop("", true);
    const uint32_t tag = rp::jobTag;
    size_t sent = 0;
    if (!link_.Write(&tag, sizeof tag) || !link_.Write(&header_, sizeof header_) || !WriteRows(sent))
        return Stop(link_.WhyStopped(), true);
    bool whole;
    uint64_t pick;
    {
        std::lock_guard<std::mutex> hold(lock_);
        whole = whole_;
        pick = pick_;
    }
    // The server reads every byte the header promised before the verdict.
    const std::vector<uint8_t> zeros(std::min<uint64_t>(bytes_ - sent, uint64_t{1} << 20));
    while (sent < bytes_) {
        const size_t part = size_t(std::min<uint64_t>(bytes_ - sent, zeros.size()));
        if (!link_.Write(zeros.data(), part)) return Stop(link_.WhyStopped(), true);
        sent += part;
    }
    const bool picked = (header_.flags & rp::pickedPatternFlag) != 0;
    const uint32_t verdict = !whole ? rp::dropTag : picked ? rp::pickTag : rp::keepTag;
    const rp::PickHeader picking{pick};
    if (!link_.Write(&verdict, sizeof verdict) || (whole && picked && !link_.Write(&picking, sizeof picking)))
        return Stop(link_.WhyStopped(), true);
    answered_ = true;
    kept_ = whole;
}

}  // namespace frontend
