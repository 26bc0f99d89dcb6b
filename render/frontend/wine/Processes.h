#pragma once
// The programs the command starts (Xvfb, the server under Wine, the Wine
// prefix's first boot): each in a process group of its own, so a Ctrl-C at
// the terminal reaches the command alone, which then stops them by process
// id; and each ends with the command should it be killed outright.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace frontend {

struct SpawnRequest {
    std::vector<std::string> argv;  // argv[0] is looked up in PATH
    std::vector<std::string> env;   // the whole environment
    int in = -1, out = -1, err = -1;  // -1: /dev/null
    int passedFd = -1;                // handed over as descriptor 3
    std::vector<int> processors;      // the child's processors; empty: this process' own
    // Killed when the command dies; Linux tells the child when the thread
    // that spawned it ends, so such a child is spawned by the main thread.
    bool endsWithCommand = true;
};

// The process id, or -1 with `problem` set.
pid_t Spawn(const SpawnRequest& request, std::string& problem);

// This process' environment with `set` replacing or adding variables.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& set);

// Children to stop when the command is interrupted, each with its own
// signal, and to suspend with it; only these, by pid. A child is untracked
// before it is reaped, so no signal can reach another process that has
// taken up its id since. `group`: its process group with it, for a child
// that does its work in programs of its own (a script; while the child is
// not reaped, its id names its group and no other).
void TrackChild(pid_t pid, int signal, bool group = false);
void StopTrackedChildren();
void SignalTrackedChildren(int signal);
// Signals `pid` only while it is tracked (not yet reaped).
void SignalTrackedChild(pid_t pid, int signal);

// Waits for the child `pid` to end, untracks it and reaps it; false when it
// has not ended within `timeoutMs` (no limit when negative). The time is
// counted in steps slept, so time the command spends suspended does not use it up.
bool WaitForExit(pid_t pid, int timeoutMs, int& status);

}  // namespace frontend
