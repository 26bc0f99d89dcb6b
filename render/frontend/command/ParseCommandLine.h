#pragma once
// Reads the command's arguments into a CommandLine by the table of options
// (Options.h), which is written in terms of CommandLine: the reading lives
// apart from the line it fills so that the table sits between the two.
#include <string>

#include "render/frontend/command/CommandLine.h"

namespace frontend {

// False with `problem` set when the line cannot be run as given.
bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& problem);

}  // namespace frontend
