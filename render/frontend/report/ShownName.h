#pragma once
// A file name as the command prints it. Most names are printed as they
// are; one holding a control character (a newline, a tab, an escape) or
// bytes that are not UTF-8 is printed quoted the way the shell reads it
// back ($'two\nlines.png'), so one line stays one line, the terminal shows
// it plainly, and it can be pasted into the next command.
#include <string>

namespace frontend {

std::string ShownName(const std::string& name);

// A name as one word of a list of names on a line: as ShownName gives it,
// and quoted when it holds a space or a character the shell reads
// specially ('my photo.png'), so the list splits back into its names.
std::string ShownWord(const std::string& name);

}  // namespace frontend
