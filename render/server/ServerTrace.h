#pragma once
// The server's stages for the front end's trace: with OMBREL_TRACE=1 each is
// a line "trace server STAGE" on standard error, which the front end prints
// among its own as it comes. OMBREL_TRACE_HOLD naming a stage holds the
// server there until the file OMBREL_TRACE_HOLD_RELEASE names exists (a
// path of the machine Wine runs on), or for good without one: the tests
// interrupt or suspend a command exactly there. Jobs are numbered from 1
// in the order they arrive.
namespace render {

// The job the stages that follow belong to; 0 before the first.
void TraceJob(int job);
// "starting", "greeted", "rendering" (inside the plug-in's Start, once it
// asks for the pixels): traced with the job's number, when there is one.
void TraceStage(const char* stage);

}  // namespace render
