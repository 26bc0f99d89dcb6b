#pragma once
// The names a list of inputs holds (--files-from): one a line, or each
// ended by a NUL byte (as `find -print0` and `xargs -0` have them), so that
// any name a file may have, a newline in it too, can be listed. The bytes
// are taken as they are: a name need not be UTF-8. Empty names (a blank
// line, a doubled separator) name no file and are passed over.
#include <string>
#include <vector>

namespace frontend {

// Reads the list in the file `list` ("-": standard input) and appends its
// names to `names`; false with `problem` when it cannot be read.
bool ReadNameList(const std::string& list, bool nullSeparated, std::vector<std::string>& names,
                  std::string& problem);

}  // namespace frontend
