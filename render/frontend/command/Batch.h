#pragma once
// Renders a list of pictures through one or more servers, each a lane of
// its own that takes the next picture when it is ready for one: a thread of
// the lane decodes each picture it takes and sends it while the server
// renders the one before, and another takes each result as it comes back
// and writes it. Results are committed, and reported, in the pictures'
// order, so the output is the same for any number of servers.
#include <string>
#include <vector>

#include "render/frontend/command/CommandLine.h"
#include "render/frontend/command/Job.h"
#include "render/frontend/report/Report.h"
#include "render/frontend/wine/ServerLink.h"

namespace frontend {

// Renders every job but those refused on the started servers of `servers`
// (all started at once: one after another under one Wine server, each start
// measured about as slow as all of them together, and the later ones began
// their work later); failures are reported and the others go on. A server
// that goes down takes no more jobs; the others take the rest. The folder
// of the results gone ends the batch at once: the return is then why, said
// once, and every picture not yet written is not rendered.
std::string RenderJobs(const std::vector<Job>& jobs, const CommandLine& line, const std::vector<ServerLink*>& servers,
                Report& report);

}  // namespace frontend
