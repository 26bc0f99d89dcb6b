#include "render/frontend/wine/ProcessRecord.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace frontend {

namespace {

// The state and start time from /proc/PID/stat; false when it has gone.
bool ReadStat(pid_t pid, char& state, unsigned long long& started) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (pid <= 0 || !std::getline(in, stat)) return false;
    // The program's name, in parentheses, may itself hold spaces and ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(stat.substr(close + 1));
    std::string skip;
    fields >> state;  // field 3
    for (int field = 4; field < 22; ++field) fields >> skip;
    fields >> started;
    return bool(fields);
}

}  // namespace

ProcessRecord RecordOf(pid_t pid) {
    ProcessRecord record;
    char state = 0;
    if (ReadStat(pid, state, record.started) && state != 'Z') record.pid = pid;
    return record;
}

bool StillRuns(const ProcessRecord& record) {
    char state = 0;
    unsigned long long started = 0;
    return ReadStat(record.pid, state, started) && state != 'Z' && started == record.started;
}

std::string ProgramOf(const ProcessRecord& record) {
    std::ifstream cmdline("/proc/" + std::to_string(record.pid) + "/cmdline");
    std::string program;
    std::getline(cmdline, program, '\0');
    // Read before it is checked again: the id cannot have changed hands in between unnoticed.
    return StillRuns(record) ? program : std::string();
}

}  // namespace frontend
