/*
 * Builds the line as one string and returns it without printing it or ending it with a newline;
 * the part about the pattern drops out for the first one.
 */
#include "render/frontend/command/ResultLine.h"

#include <cstdio>

#include "render/frontend/report/ShownName.h"

namespace frontend {

namespace rp = renderprotocol;

namespace {

std::string Milliseconds(double ms) {
    // snprintf keeps to the buffer, so a text too long for it is cut, not written past the end;
    // 12.34 gives "12.3 ms".
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", ms);
    return text;
}

// Past the first pattern, which one and what reaching it took.
std::string PatternNote(const CommandLine& line, int index, const rp::DoneHeader& done) {
    const uint32_t pattern = PatternOf(line, index);
    // Empty for pattern 1, so the line runs straight on from the size to the Start time.
    if (pattern <= 1) return "";
    return ", pattern " + std::to_string(pattern) + " (reached in " + Milliseconds(done.patternMilliseconds) + ")";
}

}  // namespace

std::string ResultLine(const Job& job, const CommandLine& line, const rp::DoneHeader& done, const std::string& notes) {
    const int planes = int(done.planes);
    // Follows the last word directly, so the notes must bring their own separator.
    return ShownName(job.input) + " -> " + ShownName(job.target.path) + ": " + std::to_string(done.width) + " x " +
           std::to_string(done.height) + " pixels, " + std::to_string(planes) + " plane" +
           (planes == 1 ? "" : "s") + "; amount " + std::to_string(done.amount) + ", size " +
           std::to_string(done.size) + PatternNote(line, job.index, done) + "; Start took " +
           Milliseconds(done.startMilliseconds) + ", " + Milliseconds(done.renderMilliseconds) + " of it rendering" +
           notes;
}

}  // namespace frontend
