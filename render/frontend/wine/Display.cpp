#include "render/frontend/wine/Display.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "render/frontend/wine/ProcessRecord.h"
#include "render/frontend/wine/Processes.h"
#include "render/frontend/report/Report.h"

namespace frontend {

namespace {

std::mutex leaseLock;
DisplayLease* leaseInUse = nullptr;

// The state of a prefix's shared Xvfb, and the lock that guards it (held
// only while the state is read or changed): its display number, the Xvfb
// and the process that stops it once no command uses it, each recorded by
// id and start time ("number pid started pid started").
struct XvfbState {
    int number = -1;
    ProcessRecord xvfb, watcher;
};

XvfbState ReadState(const std::string& path) {
    XvfbState state;
    std::ifstream in(path);
    in >> state.number >> state.xvfb.pid >> state.xvfb.started >> state.watcher.pid >> state.watcher.started;
    if (!in) state = XvfbState();
    return state;
}

void WriteState(const std::string& path, const XvfbState& state) {
    std::ofstream out(path, std::ios::trunc);
    if (state.xvfb.pid > 0)
        out << state.number << ' ' << state.xvfb.pid << ' ' << state.xvfb.started << ' ' << state.watcher.pid << ' '
            << state.watcher.started << '\n';
}

bool Runs(const ProcessRecord& record, const std::string& program) {
    const std::string running = ProgramOf(record);
    return running.size() >= program.size() &&
           running.compare(running.size() - program.size(), program.size(), program) == 0;
}

class StateLock {
public:
    explicit StateLock(const std::string& path) {
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) return;
        int locked;
        do locked = flock(fd_, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        held_ = locked == 0;
    }
    ~StateLock() {
        if (fd_ >= 0) close(fd_);
    }
    bool Held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// Starts an Xvfb (scripts/xvfb-private, as the test session does) that
// outlives this command if others still use it; it picks a free display
// number and writes it to descriptor 3.
bool StartXvfb(const std::string& xvfb, XvfbState& state, std::string& problem) {
    int numberPipe[2];
    if (pipe2(numberPipe, O_CLOEXEC) != 0) {
        problem = std::string("cannot start Xvfb: ") + std::strerror(errno);
        return false;
    }
    SpawnRequest request;
    request.argv = {xvfb, "3"};
    request.env = EnvironmentWith({});
    request.passedFd = numberPipe[1];
    request.endsWithCommand = false;
    const pid_t pid = Spawn(request, problem);
    close(numberPipe[1]);
    if (pid < 0) {
        close(numberPipe[0]);
        return false;
    }
    std::string number;
    char c = 0;
    // Counted in steps, so time spent suspended does not use it up.
    for (int waited = 0; waited < 20000; waited += 100) {
        pollfd p{numberPipe[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t got = read(numberPipe[0], &c, 1);
        if (got <= 0 || c == '\n') break;
        number += c;
    }
    close(numberPipe[0]);
    state.xvfb = RecordOf(pid);
    if (number.empty() || c != '\n' || state.xvfb.pid != pid) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        problem = "Xvfb did not start";
        return false;
    }
    state.number = std::atoi(number.c_str());
    return true;
}

// Starts the watcher that stops the prefix's Xvfb once no command uses it
// (scripts/xvfb-watcher), with the prefix's records at `records`. Run by
// sh, which the record's check of its program names.
ProcessRecord StartWatcher(const std::string& watcher, const std::string& prefix, const std::string& records,
                           const ProcessRecord& xvfb) {
    SpawnRequest request;
    request.argv = {"sh", watcher, records, std::to_string(xvfb.pid), std::to_string(xvfb.started)};
    request.env = EnvironmentWith({{"WINEPREFIX", prefix}});
    request.endsWithCommand = false;
    std::string problem;
    return RecordOf(Spawn(request, problem));
}

// Waits (bounded) until the prefix's Wine server has ended, and with it the
// desktop process that lives on the display the prefix last used.
void WaitForPrefixWine(const std::string& prefix) {
    SpawnRequest request;
    request.argv = {"wineserver", "-w"};
    request.env = EnvironmentWith({{"WINEPREFIX", prefix}});
    std::string problem;
    const pid_t pid = Spawn(request, problem);
    if (pid < 0) return;
    TrackChild(pid, SIGKILL);
    int status;
    if (!WaitForExit(pid, 15000, status)) {
        kill(pid, SIGKILL);
        WaitForExit(pid, 1000, status);
    }
}

// A busy machine may keep a connection waiting; an Xvfb that never
// answers is stopped by its watcher, as any other.
bool DisplayAnswers(const std::string& display) {
    // Counted in steps, so time spent suspended does not use it up.
    for (int waited = 0; !DisplayOpens(display); waited += 50) {
        if (waited >= 10000) return false;
        usleep(50000);
    }
    return true;
}

}  // namespace

bool DisplayOpens(const std::string& name) {
    if (name.empty()) return false;
    Display* display = XOpenDisplay(name.c_str());
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

DisplayLease::DisplayLease(const Places& places)
    : prefix_(places.prefix), records_(places.records), xvfb_(places.xvfb), watcher_(places.xvfbWatcher) {}

DisplayLease::~DisplayLease() {
    // Unregistered first, so the signal handler's thread never reaches a
    // lease that is being destroyed.
    {
        std::lock_guard<std::mutex> hold(leaseLock);
        if (leaseInUse == this) leaseInUse = nullptr;
    }
    Release();
}

bool DisplayLease::Shared(std::string& display, std::string& problem) {
    StateLock lock(records_ + ".display.lock");
    users_ = open((records_ + ".display.users").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (!lock.Held() || users_ < 0 || flock(users_, LOCK_SH) != 0) {
        problem = "cannot lock the display of " + prefix_ + ": " + std::strerror(errno);
        return false;
    }
    shared_ = true;
    const std::string statePath = records_ + ".display";
    XvfbState state = ReadState(statePath);
    // While the prefix's Xvfb runs, no second one may start: the commands
    // on it and those on the second would share one Wine desktop, and the
    // first Xvfb would be left running. A record naming a process that is
    // not that Xvfb (after a reboot, say) is a stale one, and only that.
    const bool running = Runs(state.xvfb, "Xvfb");
    if (!running && !StartXvfb(xvfb_, state, problem)) return false;
    if (!running || !Runs(state.watcher, "sh")) {
        state.watcher = StartWatcher(watcher_, prefix_, records_, state.xvfb);
        WriteState(statePath, state);
    }
    display = ":" + std::to_string(state.number);
    if (!DisplayAnswers(display)) {
        problem = "the render display " + display + " (Xvfb, process " + std::to_string(state.xvfb.pid) +
                  ") does not answer";
        return false;
    }
    return true;
}

bool PersonsDisplay(std::string& display, std::string& problem) {
    const char* named = std::getenv("DISPLAY");
    display = named ? named : "";
    if (DisplayOpens(display)) return true;
    problem = display.empty() ? "DISPLAY is not set: the dialog needs a display to be shown on"
                              : "cannot open the display " + display + " to show the dialog";
    return false;
}

bool DisplayLease::Personal(std::string& display, std::string& problem) {
    if (!PersonsDisplay(display, problem)) return false;
    users_ = open((records_ + ".display.users").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (users_ >= 0 && flock(users_, LOCK_EX | LOCK_NB) != 0) {
        Note("waiting for the other renders in the render prefix to end");
        flock(users_, LOCK_EX);
    }
    if (users_ < 0) {
        problem = "cannot lock the display of " + prefix_ + ": " + std::strerror(errno);
        return false;
    }
    // Registered: a stop signal too waits for the prefix's Wine to leave
    // the person's display before the lock goes.
    {
        std::lock_guard<std::mutex> hold(leaseLock);
        leaseInUse = this;
    }
    WaitForPrefixWine(prefix_);
    return true;
}

void DisplayLease::Release() {
    // The command's end and the signal handler's thread may both get here.
    static std::mutex releasing;
    std::lock_guard<std::mutex> once(releasing);
    if (users_ < 0) return;
    // The person's display stays the prefix's until its Wine has ended; the
    // shared Xvfb's watcher sees this command go when its lock does.
    if (!shared_) WaitForPrefixWine(prefix_);
    close(users_);
    users_ = -1;
}

void ReleaseDisplayForExit() {
    // Held throughout: the lease cannot be destroyed meanwhile. Personal()
    // takes this lock only to register, so it never waits here. (A shared
    // lease needs nothing: its lock goes with the process.)
    std::lock_guard<std::mutex> hold(leaseLock);
    if (leaseInUse) leaseInUse->Release();
}

}  // namespace frontend
