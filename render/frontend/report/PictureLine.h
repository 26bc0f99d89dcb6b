#pragma once
// The line said for a written picture, and the notes on it: what a person
// should know happened to the picture on its way (converted, dropped). The
// line fits an 80-column terminal for the common names: the names, the
// size, the drop values, the notes; --verbose adds the planes and what the
// render took.
#include <cstdint>
#include <string>

namespace frontend {

// Adds `note` ("rendered at 8 bits from 16-bit") to `notes`, the picture's
// notes so far, which the line shows in the order they were added.
void AddNote(std::string& notes, const std::string& note);

struct WrittenPicture {
    std::string input, output;  // as the user gave the input, and the result as planned
    uint32_t width = 0, height = 0, planes = 0;
    int32_t amount = 0, size = 0;  // what the dialog held
    uint32_t pattern = 1;          // the filter's application whose drops it got
    bool patternPicked = false;    // by --seed: said even when it is the first
    double patternMilliseconds = 0, startMilliseconds = 0, renderMilliseconds = 0;
    std::string notes;  // AddNote's
};

std::string PictureLine(const WrittenPicture& picture, bool verbose);

}  // namespace frontend
