#pragma once
// OMBREL_TRACE=1 prints when each stage of the command happens, in seconds
// since it started, to stderr: where the time of a command goes.
namespace frontend {

void Trace(const char* what, int index = 0);

}  // namespace frontend
