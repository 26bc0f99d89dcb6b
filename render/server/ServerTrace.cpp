#include "render/server/ServerTrace.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace render {

namespace {
int tracedJob = 0;
}  // namespace

void TraceJob(int job) { tracedJob = job; }

void TraceStage(const char* stage) {
    static const char* const tracing = std::getenv("OMBREL_TRACE");
    static const char* const hold = std::getenv("OMBREL_TRACE_HOLD");
    // The process' own preparation (a tiny picture rendered once) is no job.
    if (tracedJob == 0 && std::string(stage) == "rendering") return;
    std::string line = std::string("server ") + stage;
    if (tracedJob > 0) line += " " + std::to_string(tracedJob);
    if (tracing && std::string(tracing) == "1") {
        std::fprintf(stderr, "trace %s\n", line.c_str());
        std::fflush(stderr);
    }
    if (hold && line == hold) Sleep(INFINITE);
}

}  // namespace render
