#pragma once
// A lane is one server's share of the batch, on two threads of its own:
//   - the sending thread takes each job, decodes it and hands its rows to a
//     JobSender, whose writing thread writes them to the server as they
//     come; it then hands the job over to the receiving thread;
//   - the receiving thread (the lane's own) reads the server's greeting and
//     each answer, and writes each result while a thread of its own reads
//     the result's pixels from the pipe.
// What passes between the two is the greeting (ServerConversation), the
// jobs handed over and the count of jobs finished (LaneHandOff). The
// server's pipes are written only from the sending side and read only from
// the receiving side.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "render/frontend/command/SentJob.h"

namespace frontend {

// The jobs the sending thread hands to the receiving one, in order, and
// what the receiving thread says back: how many it has finished and whether
// the server went down. The sending side decodes a picture only once the
// result two before it is written: the front end then holds one decoded
// picture and one result at most while the server renders, and never both
// while it holds its two copies of a picture.
class LaneHandOff {
public:
    // The sending thread's.
    void HandOver(SentJob sent);
    void WaitForFinished(size_t count);
    bool Down();

    // The receiving thread's.
    SentJob Next();
    void Finished();
    // The sending side must not wait for the server, nor take more jobs for it.
    void GoDown();

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<SentJob> sent_;
    size_t finished_ = 0;
    bool down_ = false;
};

}  // namespace frontend
