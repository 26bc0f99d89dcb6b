#pragma once
// The render command's command line: inputs are positional, every other
// value belongs to an option.
#include <string>
#include <vector>

namespace frontend {

struct CommandLine {
    std::vector<std::string> inputs;  // empty: the bundled sample
    std::string output;               // -o: the one input's result
    std::string outDir;               // --out-dir: where every result goes
    int amount = 0, size = 0;         // 0: as the parameters dialog shows it
    int quality = 0;                  // 0: the output format's default
    bool interactive = false, about = false, help = false;
};

// False with `problem` set when the line cannot be run as given.
bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& problem);

// What --help prints.
const std::string& UsageText();

}  // namespace frontend
