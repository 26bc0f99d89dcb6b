/*
 * Builds the line reported for a written picture from its names, size, drop values and notes, with
 * planes and timings added when verbose.
 */
#include "render/frontend/report/PictureLine.h"

#include <cstdio>

#include "render/frontend/report/ShownName.h"

namespace frontend {

namespace {

std::string Milliseconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", ms);
    return text;
}

}  // namespace

// Even the first note gets the separator, so PictureLine can append notes as they are.
void AddNote(std::string& notes, const std::string& note) { notes += "; " + note; }

std::string PictureLine(const WrittenPicture& picture, bool verbose) {
    std::string line = ShownName(picture.input) + " -> " + ShownName(picture.output) + ": " +
                       std::to_string(picture.width) + " x " + std::to_string(picture.height);
    if (verbose) line += ", " + std::to_string(picture.planes) + " plane" + (picture.planes == 1 ? "" : "s");
    line += "; amount " + std::to_string(picture.amount) + ", size " + std::to_string(picture.size);
    // Pattern 1 is left out unless it was picked: pattern 3 adds ", pattern 3" either way.
    if (picture.pattern > 1 || picture.patternPicked) {
        line += ", pattern " + std::to_string(picture.pattern);
        if (verbose) line += " (reached in " + Milliseconds(picture.patternMilliseconds) + ")";
    }
    line += picture.notes;
    if (verbose)
        line += "; Start took " + Milliseconds(picture.startMilliseconds) + ", " +
                Milliseconds(picture.renderMilliseconds) + " of it rendering";
    return line;
}

}  // namespace frontend
