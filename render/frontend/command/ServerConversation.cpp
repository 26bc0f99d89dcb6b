/*
 * Binds the protocol's readers and writers to one server link, handing each a small function that
 * moves raw bytes through Read or Write. Greet settles the outcome once and wakes whoever waits in
 * WaitForGreeting. The lock guards that outcome alone; reads and writes go to the link without it.
 */
#include "render/frontend/command/ServerConversation.h"

#include "render/frontend/report/Trace.h"
#include "render/protocol/JobRequests.h"

namespace frontend {

namespace rp = renderprotocol;

bool ServerConversation::Greet() {
    const rp::ServerGreeting hello = rp::ReadGreeting([this](void* into, size_t bytes) { return Read(into, bytes); });
    // Each way out of this switch must end in Greeted, or a thread in WaitForGreeting would sleep
    // for good. The failing cases set whyNot_ first, without the lock; since Greeted then takes
    // it, a thread back from WaitForGreeting sees the finished text.
    switch (hello.kind) {
        case rp::ServerGreeting::ready:
            Trace("server ready");
            Greeted(true);
            return true;
        case rp::ServerGreeting::refused: whyNot_ = "the render server did not start: " + hello.text; break;
        case rp::ServerGreeting::cutShort: whyNot_ = "the render server did not start: " + link_.WhyStopped(); break;
        case rp::ServerGreeting::unlike: whyNot_ = "the render server speaks another protocol version"; break;
        case rp::ServerGreeting::unknown: whyNot_ = "the render server sent something unexpected"; break;
        case rp::ServerGreeting::broken: whyNot_ = link_.WhyStopped(); break;
    }
    link_.Stop();
    Greeted(false);
    return false;
}

void ServerConversation::Greeted(bool ready) {
    std::lock_guard<std::mutex> hold(lock_);
    greetingKnown_ = true;
    ready_ = ready;
    greeted_.notify_all();
}

bool ServerConversation::WaitForGreeting() {
    std::unique_lock<std::mutex> hold(lock_);
    // The condition is checked before sleeping, so a greeting that came before this call is not
    // missed, and a spurious wake-up goes back to waiting.
    greeted_.wait(hold, [this] { return greetingKnown_; });
    return ready_;
}

rp::ServerAnswer ServerConversation::ReadAnswer(uint32_t width, uint32_t height, uint32_t planes) {
    // The job's own size goes along so that an answer for another size can be told apart, which
    // ReceiveResult reports as its own failure.
    return rp::ReadAnswer([this](void* into, size_t bytes) { return Read(into, bytes); }, width, height, planes);
}

bool ServerConversation::ReadPixels(ArrivingPixels& pixels) {
    return pixels.Fill([this](void* into, size_t bytes) { return Read(into, bytes); });
}

bool ServerConversation::ReadDrops(const std::function<void(const rp::DropRecord&)>& take) {
    return rp::ReadDrops([this](void* into, size_t bytes) { return Read(into, bytes); }, take);
}

bool ServerConversation::SendJob(const rp::JobHeader& header) {
    return rp::WriteJobHeader([this](const void* from, size_t bytes) { return Write(from, bytes); }, header);
}

bool ServerConversation::SendPixels(const void* rows, size_t bytes) { return Write(rows, bytes); }

bool ServerConversation::SendMissingPixels(uint64_t bytes) {
    return rp::WriteMissingPixels([this](const void* from, size_t count) { return Write(from, count); }, bytes);
}

bool ServerConversation::SendVerdict(const rp::JobHeader& job, bool whole, uint64_t pick) {
    return rp::WriteVerdict([this](const void* from, size_t bytes) { return Write(from, bytes); }, job, whole, pick);
}

void ServerConversation::SendBye() {
    // A failed write is not reported: SendAll calls this last, with no job left to fail for it.
    rp::WriteBye([this](const void* from, size_t bytes) { return Write(from, bytes); });
}

}  // namespace frontend
