#pragma once
// What a picture's line adds after its times: each thing the user should
// know of how the result differs from its input ("rendered at 8 bits from
// 16-bit", a block the result goes without). Every note is added here, so
// the line has one form for them.
#include <string>

namespace frontend {

// `notes` with `note` added to it, as the line shows it (after "; ").
void AddNote(std::string& notes, const std::string& note);

}  // namespace frontend
