/*
 * Times stages against a steady clock read once at static initialisation, so setting the system
 * clock does not distort them.
 */
#include "render/frontend/Trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace frontend {

namespace {
const auto started = std::chrono::steady_clock::now();
const bool tracing = std::getenv("OMBREL_TRACE") && *std::getenv("OMBREL_TRACE") == '1';
}  // namespace

void Trace(const char* what, int index) {
    if (!tracing) return;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Index 0, the default, stands for no picture, so no number is printed.
    if (index) std::fprintf(stderr, "trace %7.3f s  %s %d\n", s, what, index);
    else std::fprintf(stderr, "trace %7.3f s  %s\n", s, what);
}

}  // namespace frontend
