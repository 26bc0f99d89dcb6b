#pragma once
// A process as a record written to a file names it: its id and the time it
// started (field 22 of /proc/PID/stat, clock ticks since boot). A record
// that outlives its process, after a reboot or once the id has gone to
// another process, then never names another process.
#include <sys/types.h>

#include <string>

namespace frontend {

struct ProcessRecord {
    pid_t pid = -1;
    unsigned long long started = 0;
};

// The record of the running process `pid`; pid -1 when there is none.
ProcessRecord RecordOf(pid_t pid);
// Whether the process the record names still runs (a zombie has ended).
bool StillRuns(const ProcessRecord& record);
// The name of its program (argv[0]), empty when it does not run.
std::string ProgramOf(const ProcessRecord& record);

}  // namespace frontend
