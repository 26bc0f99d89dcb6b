#pragma once
// The line said of a picture whose result is written: input, output, size,
// planes, the dialog's values and the Start call's times as the server's
// DONE gives them, and the notes of its conversions.
#include <string>

#include "render/frontend/command/CommandLine.h"
#include "render/frontend/command/Job.h"
#include "render/protocol/RenderProtocol.h"

namespace frontend {

std::string ResultLine(const Job& job, const CommandLine& line, const renderprotocol::DoneHeader& done,
                       const std::string& notes);

}  // namespace frontend
