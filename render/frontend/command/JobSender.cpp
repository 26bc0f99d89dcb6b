/*
 * Sends one job from two threads: the caller queues copies of decoded rows, and the writer sends
 * the header, the rows, any padding and the verdict. The calls go Begin, Rows as often as needed,
 * then End, which joins the writer. lock_ guards the queue and the flags both threads use while
 * running; answered_ and kept_ are the writer's, and are read after the join.
 */
#include "render/frontend/command/JobSender.h"

#include <cstring>
#include <new>

#include "render/frontend/report/Report.h"

namespace frontend {

namespace rp = renderprotocol;

rp::JobHeader JobHeaderFor(const CommandLine& line, int index, int width, int height, int planes) {
    rp::JobHeader header{};
    header.width = uint32_t(width);
    header.height = uint32_t(height);
    header.planes = uint32_t(planes);
    header.amount = line.amount;
    header.size = line.size;
    header.flags = (line.interactive ? rp::personAnswersFlag : 0) | (line.seed >= 0 ? rp::pickedPatternFlag : 0) |
                   (line.mask ? rp::dropsWantedFlag : 0);
    // With a seed the header carries no pattern: the pick given to End goes with the verdict
    // instead.
    header.pattern = line.seed >= 0 ? 0 : PatternOf(line, index);
    return header;
}

JobSender::JobSender(ServerConversation& conversation, SpareStrips& spare)
    : conversation_(conversation), spare_(spare) {}

JobSender::~JobSender() {
    // Destroying a thread that is still joinable would end the program; End joins it.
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
    // Copied before the lock is taken, so the writer can fetch strips meanwhile.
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
        // The caller's word is not enough: a picture that came one row short is not whole, and its
        // job is dropped.
        whole_ = whole && queued_ == bytes_;
        if (whole && !whole_ && problem_.empty()) problem_ = "decoded to an unexpected size";
        changed_.notify_all();
    }
    if (writer_.joinable()) writer_.join();
    return answered_;
}

// The first problem is the one kept. Without linkDown the writer goes on: it waits for End and
// pads what was not sent, so the link stays in step for the next job.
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
            // Empty here means ended too, so strips queued before End are still sent. The lock is
            // let go before SendPixels, which may block on the pipe while Rows queues more.
            if (strips_.empty()) return true;
            strip = std::move(strips_.front());
            strips_.pop_front();
        }
        if (!conversation_.SendPixels(strip.block.bytes.get(), strip.size)) return false;
        sent += strip.size;
        spare_.Give(std::move(strip.block));
    }
}

void JobSender::Write() {
    if (!conversation_.WaitForGreeting()) return Stop("", true);
    size_t sent = 0;
    if (!conversation_.SendJob(header_) || !WriteRows(sent)) return Stop(conversation_.WhyStopped(), true);
    bool whole;
    uint64_t pick;
    {
        // Both are final by now: WriteRows returns true only after End has set them, under this
        // same lock.
        std::lock_guard<std::mutex> hold(lock_);
        whole = whole_;
        pick = pick_;
    }
    // The verdict follows exactly the bytes the header promised: with 3000 due and 1000 sent, 2000
    // are padded first.
    if (!conversation_.SendMissingPixels(bytes_ - sent) || !conversation_.SendVerdict(header_, whole, pick))
        return Stop(conversation_.WhyStopped(), true);
    // Set for a dropped job as well: it too is answered, and kept_ tells the two apart.
    answered_ = true;
    kept_ = whole;
}

}  // namespace frontend
