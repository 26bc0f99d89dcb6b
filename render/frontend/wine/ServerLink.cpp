#include "render/frontend/wine/ServerLink.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "render/frontend/wine/Processes.h"
#include "render/frontend/wine/RenderPrefix.h"
#include "render/frontend/report/Trace.h"
#include "render/protocol/RenderProtocol.h"

namespace frontend {

namespace {

constexpr size_t errorTextKept = 8192;
// How the server begins a line of its trace (see Trace.h).
const std::string serverTraceMark = renderprotocol::traceMark;
constexpr int pipeBytes = 1 << 20;

// Wine's console output may end lines with CR LF.
std::string LastLine(std::string text) {
    for (char& c : text)
        if (c == '\r') c = '\n';
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const auto newline = text.find_last_of('\n');
    return newline == std::string::npos ? text : text.substr(newline + 1);
}

}  // namespace

bool ServerLink::Start(const Places& places, const std::string& display, const std::vector<std::string>& arguments,
                       std::string& problem, const std::vector<int>& processors) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) {
        problem = std::string("cannot make pipes: ") + std::strerror(errno);
        return false;
    }
    // Larger pipes: fewer trips through Wine's ReadFile and WriteFile per strip.
    fcntl(in[1], F_SETPIPE_SZ, pipeBytes);
    fcntl(out[1], F_SETPIPE_SZ, pipeBytes);
    SpawnRequest request;
    std::vector<std::string> program = {places.server};
    program.insert(program.end(), arguments.begin(), arguments.end());
    request.argv = WineCommand(places, program);
    request.env = WineEnvironment(display);
    request.in = in[0];
    request.out = out[1];
    request.err = err[1];
    request.processors = processors;
    pid_ = Spawn(request, problem);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    toServer_ = in[1];
    fromServer_ = out[0];
    errors_ = err[0];
    if (pid_ < 0) return false;
    TrackChild(pid_, SIGKILL);
    for (int fd : {toServer_, fromServer_, errors_}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    exited_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // One thread watches the server: its stderr, and its exit through its
    // pidfd; where the system has no pidfd, a thread of its own waits for
    // the exit.
    const int pidfd = int(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd < 0) reaper_ = std::thread([this] { Reap(); });
    watcher_ = std::thread([this, pidfd] { Watch(pidfd); });
    return true;
}

void ServerLink::Reap() {
    int status = 0;
    WaitForExit(pid_, -1, status);
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const uint64_t one = 1;
    (void)!write(exited_, &one, sizeof one);
}

void ServerLink::Watch(int pidfd) {
    char buffer[4096];
    std::string line;  // the server's lines are kept whole, to tell its trace from its words
    const auto keep = [this](const std::string& text) {
        std::lock_guard<std::mutex> hold(errorsLock_);
        errorText_ += text;
        if (errorText_.size() > errorTextKept) errorText_.erase(0, errorText_.size() - errorTextKept);
    };
    bool reading = true;
    for (;;) {
        const bool reaping = pidfd >= 0 && status_ < 0;
        if (!reading && !reaping) break;
        pollfd p[3] = {{reading ? errors_ : -1, POLLIN, 0}, {exited_, POLLIN, 0}, {reaping ? pidfd : -1, POLLIN, 0}};
        poll(p, 3, -1);
        // Exited: reaped at once, and what it wrote before is still read.
        if (reaping && (p[2].revents & POLLIN)) {
            Reap();
            p[1].revents |= POLLIN;
        }
        if (!reading) continue;
        const ssize_t got = read(errors_, buffer, sizeof buffer);
        if (got > 0) {
            for (ssize_t i = 0; i < got; ++i) {
                line += buffer[i];
                if (buffer[i] != '\n' && line.size() < errorTextKept) continue;
                if (line.compare(0, serverTraceMark.size(), serverTraceMark) == 0)
                    TraceFromServer(LastLine(line.substr(serverTraceMark.size())));
                else
                    keep(line);
                line.clear();
            }
            continue;
        }
        if (got == 0 || (p[1].revents & POLLIN)) {
            keep(line);
            drained_ = true;
            reading = false;
        }
    }
    if (pidfd >= 0) close(pidfd);
}

bool ServerLink::Read(void* into, size_t bytes) {
    auto* at = static_cast<uint8_t*>(into);
    while (bytes > 0) {
        const ssize_t got = read(fromServer_, at, bytes);
        if (got > 0) {
            at += got;
            bytes -= size_t(got);
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EINTR)) return false;
        pollfd p[2] = {{fromServer_, POLLIN, 0}, {exited_, POLLIN, 0}};
        poll(p, 2, -1);
        // Whatever the server wrote before it ended is still read.
        if ((p[1].revents & POLLIN) && !(p[0].revents & (POLLIN | POLLHUP))) return false;
    }
    return true;
}

bool ServerLink::Write(const void* from, size_t bytes) {
    const auto* at = static_cast<const uint8_t*>(from);
    while (bytes > 0) {
        if (status_ >= 0) return false;
        const ssize_t put = write(toServer_, at, bytes);
        if (put > 0) {
            at += put;
            bytes -= size_t(put);
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd p[2] = {{toServer_, POLLOUT, 0}, {exited_, POLLIN, 0}};
        poll(p, 2, -1);
        if (p[1].revents & POLLIN) return false;
    }
    return true;
}

std::string ServerLink::WhyStopped() {
    // The server's exit is noticed a moment after its pipes break, and its
    // last words are read a moment after its exit.
    for (int i = 0; i < 200 && (status_ < 0 || !drained_); ++i) usleep(10000);
    std::string why = "the render server stopped";
    const int status = status_;
    if (status >= 0) why += " (exit status " + std::to_string(status) + ")";
    std::lock_guard<std::mutex> hold(errorsLock_);
    const std::string last = LastLine(errorText_);
    if (!last.empty()) why += ": " + last;
    return why;
}

void ServerLink::Stop() {
    if (pid_ >= 0) SignalTrackedChild(pid_, SIGKILL);
}

int ServerLink::Finish(int timeoutMs) {
    if (toServer_ >= 0) {
        close(toServer_);
        toServer_ = -1;
    }
    if (pid_ < 0) return -1;
    // Counted in steps, so time spent suspended does not use it up.
    constexpr int stepMs = 100;
    for (int waited = 0;; waited += stepMs) {
        pollfd p{exited_, POLLIN, 0};
        if (poll(&p, 1, stepMs) > 0) break;
        if (timeoutMs >= 0 && waited >= timeoutMs) {
            SignalTrackedChild(pid_, SIGKILL);
            break;
        }
    }
    if (reaper_.joinable()) reaper_.join();
    if (watcher_.joinable()) watcher_.join();
    return status_;
}

ServerLink::~ServerLink() {
    if (pid_ >= 0) SignalTrackedChild(pid_, SIGKILL);
    if (reaper_.joinable()) reaper_.join();
    if (watcher_.joinable()) watcher_.join();
    for (int fd : {toServer_, fromServer_, errors_, exited_})
        if (fd >= 0) close(fd);
}

}  // namespace frontend
