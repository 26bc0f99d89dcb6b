#pragma once
// The picture on standard input (`-` as the input), copied whole into an
// anonymous file in memory before anything reads it: a pipe can be read
// only once, and the checks before Wine starts, the decoders (some of which
// seek) and the second decode that names a damaged picture's fault each
// read the file again.
#include <string>

namespace frontend {

// `file` gets a path that opens the copy for as long as the command runs;
// false with `problem` when standard input is a terminal or cannot be read.
bool CopyStandardInput(std::string& file, std::string& problem);

}  // namespace frontend
