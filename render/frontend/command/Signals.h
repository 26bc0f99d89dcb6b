#pragma once
// The signals a person sends a command. SIGINT (Ctrl-C), SIGTERM, SIGHUP (a
// closed terminal) and SIGQUIT (Ctrl-\) stop it: every whole result that
// waits for an earlier picture is put in place with its line first, in the
// pictures' order; then what it started is stopped by process id, every
// unfinished result removed, the user told what was and was not written,
// and the command ends with 128 + the signal. SIGTSTP
// (Ctrl-Z) suspends it together with the programs it started, and SIGCONT
// (fg) resumes them all. A fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT)
// removes the unfinished results before the command dies of it.
namespace frontend {

// Called first in main, before any other thread starts: every thread then
// leaves these signals to one thread of their own.
void HandleSignals();

}  // namespace frontend
