#pragma once
// The front end's whole conversation with one render server, in the
// protocol's messages (render/protocol/): its greeting, each job's header,
// pixels and verdict, each answer and its pixels, and the closing BYE_,
// over the server's pipes (ServerLink.h).
//
// Two threads of a lane speak through it, each its own half: the lane's
// receiving thread reads (Greet, ReadAnswer, ReadPixels and ReadDrops,
// through a thread of its own for the pixels) and stops the server; the sending side writes
// (WaitForGreeting, then SendJob..SendVerdict, one job at a time, and
// SendBye last), from JobSender's writing thread. Only the greeting passes
// from one half to the other.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "render/frontend/picture/ArrivingPixels.h"
#include "render/frontend/wine/ServerLink.h"
#include "render/protocol/RenderProtocol.h"
#include "render/protocol/ServerMessages.h"

namespace frontend {

class ServerConversation {
public:
    explicit ServerConversation(ServerLink& link) : link_(link) {}

    // The receiving half. Reads the greeting: false, with WhyNot() set and
    // the server stopped, when the server cannot render; either way the
    // sending half may go on.
    bool Greet();
    const std::string& WhyNot() const { return whyNot_; }
    // The answer to a job of a picture of that size.
    renderprotocol::ServerAnswer ReadAnswer(uint32_t width, uint32_t height, uint32_t planes);
    // A DONE's pixels, into `pixels` as they come.
    bool ReadPixels(ArrivingPixels& pixels);
    // After them, for a job that asked for them, the run's drops, each to
    // `take`: false when the stream broke or held something else.
    bool ReadDrops(const std::function<void(const renderprotocol::DropRecord&)>& take);

    // The sending half. Waits for Greet: false when the server never greeted.
    bool WaitForGreeting();
    bool SendJob(const renderprotocol::JobHeader& header);
    bool SendPixels(const void* rows, size_t bytes);
    bool SendMissingPixels(uint64_t bytes);
    // KEEP, or for a picked pattern PICK with `pick`, when `whole`; else DROP.
    bool SendVerdict(const renderprotocol::JobHeader& job, bool whole, uint64_t pick);
    void SendBye();

    // Why the server's end went, in its own words (ServerLink::WhyStopped).
    std::string WhyStopped() { return link_.WhyStopped(); }
    bool Running() const { return link_.Running(); }
    void Stop() { link_.Stop(); }

private:
    bool Write(const void* from, size_t bytes) { return link_.Write(from, bytes); }
    bool Read(void* into, size_t bytes) { return link_.Read(into, bytes); }
    void Greeted(bool ready);

    ServerLink& link_;
    std::string whyNot_;
    std::mutex lock_;
    std::condition_variable greeted_;
    bool greetingKnown_ = false, ready_ = false;
};

}  // namespace frontend
