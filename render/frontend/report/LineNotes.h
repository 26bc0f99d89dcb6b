#pragma once
// A picture's line ends with notes on what was done to it on the way (a
// conversion, a page chosen, a mark its file lacked): every note is added
// through here, so that each reads the same on the line.
#include <string>

namespace frontend {

// Adds `note` ("rendered at 8 bits from 16-bit") to `notes`, the tail of a
// picture's line; an empty note adds nothing.
void AddNote(std::string& notes, const std::string& note);

}  // namespace frontend
