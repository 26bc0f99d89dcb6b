/*
 * Prints timed stage lines to stderr and can stall the process at a chosen stage; the start time
 * and both switches are fixed during static initialization.
 */
#include "render/frontend/report/Trace.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace frontend {

namespace {
const auto started = std::chrono::steady_clock::now();
const bool tracing = std::getenv("OMBREL_TRACE") && *std::getenv("OMBREL_TRACE") == '1';
const char* const hold = std::getenv("OMBREL_TRACE_HOLD");

void Print(const std::string& what) {
    if (!tracing) return;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "trace %7.3f s  %s\n", s, what.c_str());
    std::fflush(stderr);
}
}  // namespace

void Trace(const char* what, int index) {
    const std::string stage = index ? what + (" " + std::to_string(index)) : std::string(what);
    Print(stage);
    // Holding works without tracing too, and the match is exact: Trace("writing", 2) makes
    // "writing 2", which a hold on "writing" does not stop.
    if (!hold || stage != hold) return;
    const char* const release = std::getenv("OMBREL_TRACE_HOLD_RELEASE");
    while (!(release && access(release, F_OK) == 0)) usleep(20000);
}

void TraceFromServer(const std::string& what) { Print(what); }

}  // namespace frontend
