#pragma once
// OMBREL_TRACE=1 prints when each stage of the command happens, in seconds
// since it started, to stderr: where the time of a command goes. The render
// server's own stages ("server rendering 1": inside the plug-in's Start)
// are printed among them as they come.
//
// OMBREL_TRACE_HOLD=STAGE (for instance "writing 2" or "server rendering 1")
// holds the command, or its server, at that stage once it is traced, until
// the file OMBREL_TRACE_HOLD_RELEASE names exists (without one, until a
// signal ends the command): the tests use it to interrupt or suspend a
// command exactly there.
#include <string>

namespace frontend {

void Trace(const char* what, int index = 0);
// A line the server traced, "server ..." (never held here: the server
// holds itself).
void TraceFromServer(const std::string& what);

}  // namespace frontend
