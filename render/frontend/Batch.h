#pragma once
// Renders a list of pictures through one server: a second thread decodes
// each picture and sends it while the server renders the one before, and
// the calling thread takes each result as it comes back, writes it and
// reports it.
#include <string>
#include <vector>

#include "render/frontend/CommandLine.h"
#include "render/frontend/Picture.h"
#include "render/frontend/Plan.h"
#include "render/frontend/Report.h"
#include "render/frontend/ServerLink.h"

namespace frontend {

struct Job {
    int index = 0;      // 1-based, in the order given
    std::string input;  // as the user gave it
    Target target;
    PictureHeader header;
};

// Waits for the server's greeting, then renders every job; failures are
// reported and the others go on.
void RenderJobs(const std::vector<Job>& jobs, const CommandLine& line, ServerLink& link, Report& report);

}  // namespace frontend
