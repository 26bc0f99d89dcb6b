#pragma once
// One job on its way to the server while its picture is decoded. Decoded
// rows wait in memory until the server takes them: a thread of the
// sender's own writes them, so decoding never waits for Wine to start or
// for the server to take its pipe. The header goes once the server has
// greeted, and the job ends with KEEP, or, when decoding failed partway,
// with the rest padded and DROP.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "render/frontend/command/CommandLine.h"
#include "render/frontend/command/ServerConversation.h"
#include "render/frontend/command/SpareStrips.h"
#include "render/protocol/RenderProtocol.h"

namespace frontend {

// The header of the job of the picture at 1-based `index` among the inputs,
// decoded to that size, as the command line asks for it.
renderprotocol::JobHeader JobHeaderFor(const CommandLine& line, int index, int width, int height, int planes);

class JobSender {
public:
    // Sends once the server has greeted (ServerConversation::WaitForGreeting).
    // The strips' memory is taken from `spare`, and given back once written.
    JobSender(ServerConversation& conversation, SpareStrips& spare);
    ~JobSender();  // a job begun and not ended is withdrawn
    JobSender(const JobSender&) = delete;
    JobSender& operator=(const JobSender&) = delete;

    // Starts the job (its size checked against the server's limit before).
    void Begin(const renderprotocol::JobHeader& header);
    // Queues decoded rows, packed, in order; false once the job cannot go
    // on (Problem() says why).
    bool Rows(const uint8_t* data, size_t bytes);
    // Ends the job: KEEP (or PICK with `pick`, for a job whose pattern is
    // picked) when `whole` and every byte came, else DROP. True when the
    // server has the job and answers it.
    bool End(bool whole, uint64_t pick = 0);

    const std::string& Problem() const { return problem_; }  // after End or a false return
    bool Kept() const { return kept_; }                       // after End: KEEP went
    // After End. A server that never greeted leaves Problem() empty: the
    // receiving side says why.
    bool LinkUp() const { return linkUp_; }

private:
    struct Strip {
        StripBlock block;
        size_t size = 0;
    };
    void Write();
    bool WriteRows(size_t& sent);
    void Stop(std::string problem, bool linkDown);

    ServerConversation& conversation_;
    SpareStrips& spare_;
    renderprotocol::JobHeader header_{};
    uint64_t bytes_ = 0, queued_ = 0;
    std::thread writer_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Strip> strips_;
    bool ended_ = false, whole_ = false, stopped_ = false;
    uint64_t pick_ = 0;
    bool answered_ = false, kept_ = false, linkUp_ = true;
    std::string problem_;
};

}  // namespace frontend
