#include "render/frontend/wine/Processes.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

extern char** environ;

namespace frontend {

namespace {

std::mutex trackedLock;
// Never destroyed: the signal handler's thread may still stop the children
// while exit() runs the static destructors.
struct Stopping {
    int stop;    // the signal that stops it
    bool group;  // sent to its process group
};
std::map<pid_t, Stopping>& Tracked() {
    static auto& pids = *new std::map<pid_t, Stopping>;
    return pids;
}

}  // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& set) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& s : set) replaced = replaced || s.first == name;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& s : set) env.push_back(s.first + "=" + s.second);
    return env;
}

pid_t Spawn(const SpawnRequest& request, std::string& problem) {
    // Everything the child needs is made before fork: after it, in a
    // process with threads, only plain system calls are safe.
    std::vector<char*> argv, envp;
    for (const std::string& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : request.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = getpid();
    int report[2];
    if (devNull < 0 || pipe2(report, O_CLOEXEC) != 0) {
        problem = std::string("cannot start ") + request.argv[0] + ": " + std::strerror(errno);
        if (devNull >= 0) close(devNull);
        return -1;
    }

    cpu_set_t processors;
    CPU_ZERO(&processors);
    for (const int cpu : request.processors)
        if (cpu >= 0 && cpu < CPU_SETSIZE) CPU_SET(cpu, &processors);

    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // Before exec, so every thread the child ever starts inherits them.
        if (CPU_COUNT(&processors) > 0) sched_setaffinity(0, sizeof processors, &processors);
        if (request.endsWithCommand) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        // Moved out of the way first, so no dup2 below lands on one still needed.
        const int high = 64;
        const int reportFd = fcntl(report[1], F_DUPFD_CLOEXEC, high);
        int fds[4] = {request.in, request.out, request.err, request.passedFd};
        for (int& fd : fds) fd = fd >= 0 ? fcntl(fd, F_DUPFD, high) : -1;
        for (int i = 0; i < 3; ++i) dup2(fds[i] >= 0 ? fds[i] : devNull, i);
        if (fds[3] >= 0) dup2(fds[3], 3);
        const unsigned firstFree = fds[3] >= 0 ? 4 : 3;
        close_range(firstFree, unsigned(reportFd) - 1, 0);
        close_range(unsigned(reportFd) + 1, ~0U, 0);
        execvpe(argv[0], argv.data(), envp.data());
        const int e = errno;
        (void)!write(reportFd, &e, sizeof e);
        _exit(127);
    }
    close(report[1]);
    close(devNull);
    if (pid < 0) {
        problem = std::string("cannot start ") + request.argv[0] + ": " + std::strerror(errno);
        close(report[0]);
        return -1;
    }
    // The report pipe closes on exec; an errno on it means exec failed.
    int execError = 0;
    ssize_t got;
    do got = read(report[0], &execError, sizeof execError);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == sizeof execError) {
        int status;
        waitpid(pid, &status, 0);
        problem = std::string("cannot start ") + request.argv[0] + ": " + std::strerror(execError);
        return -1;
    }
    return pid;
}

void TrackChild(pid_t pid, int signal, bool group) {
    std::lock_guard<std::mutex> hold(trackedLock);
    Tracked()[pid] = {signal, group};
}

void StopTrackedChildren() {
    std::lock_guard<std::mutex> hold(trackedLock);
    for (const auto& t : Tracked()) kill(t.second.group ? -t.first : t.first, t.second.stop);
}

void SignalTrackedChildren(int signal) {
    std::lock_guard<std::mutex> hold(trackedLock);
    for (const auto& t : Tracked()) kill(t.second.group ? -t.first : t.first, signal);
}

void SignalTrackedChild(pid_t pid, int signal) {
    std::lock_guard<std::mutex> hold(trackedLock);
    const auto t = Tracked().find(pid);
    if (t != Tracked().end()) kill(t->second.group ? -pid : pid, signal);
}

bool WaitForExit(pid_t pid, int timeoutMs, int& status) {
    constexpr int stepMs = 5;
    for (int waited = 0;; waited += stepMs) {
        // Left a zombie (WNOWAIT) until it is untracked: until then its id
        // is not free for another process.
        siginfo_t info{};
        const int flags = WEXITED | WNOWAIT | (timeoutMs < 0 ? 0 : WNOHANG);
        const int got = waitid(P_PID, id_t(pid), &info, flags);
        if (got < 0 && errno == EINTR) continue;
        if ((got == 0 && info.si_pid == pid) || (got < 0 && errno == ECHILD)) {
            {
                std::lock_guard<std::mutex> hold(trackedLock);
                Tracked().erase(pid);
            }
            status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return true;
        }
        if (waited >= timeoutMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
}

}  // namespace frontend
