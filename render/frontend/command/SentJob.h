#pragma once
// A job as a lane's sending thread hands it to the receiving thread
// (LaneHandOff.h): what the sending side made of it, which the receiving
// side reads once it has it. One without a job ends the lane's jobs.
#include <cstddef>
#include <string>

#include "render/frontend/command/Job.h"
#include "render/frontend/picture/Metadata.h"

namespace frontend {

struct SentJob {
    const Job* job = nullptr;
    size_t position = 0;      // among the jobs
    bool sent = false;        // the server has it, and answers it
    bool withdrawn = false;   // sent, but its file failed partway: the answer is a FAIL
    std::string problem;      // why not, or why withdrawn
    bool linkDown = false;    // not sent because the link was down, not for the picture's own sake
    Metadata metadata;
    std::string notes;
};

}  // namespace frontend
