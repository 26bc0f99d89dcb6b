/*
 * Appends a note after "; ", ignoring an empty one.
 */
#include "render/frontend/report/LineNotes.h"

namespace frontend {

void AddNote(std::string& notes, const std::string& note) {
    if (!note.empty()) notes += "; " + note;
}

}  // namespace frontend
