/*
 * Checks whether a named X display can be opened, and runs a private Xvfb for as long as one
 * object lives. Start spawns the server and reads the display number it picked from a pipe; the
 * destructor ends the process. A negative pid_ means there is nothing to stop.
 */
#include "frontend/Display.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "frontend/Processes.h"

namespace frontend {

bool DisplayOpens(const std::string& name) {
    if (name.empty()) return false;
    Display* display = XOpenDisplay(name.c_str());
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

bool PrivateDisplay::Start(std::string& problem) {
    // Xvfb picks a free display number and writes it to descriptor 3, so
    // any number of commands can each have their own.
    int numberPipe[2];
    if (pipe2(numberPipe, O_CLOEXEC) != 0) {
        problem = std::string("cannot start Xvfb: ") + std::strerror(errno);
        return false;
    }
    SpawnRequest request;
    request.argv = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
    request.env = EnvironmentWith({});
    request.passedFd = numberPipe[1];
    pid_ = Spawn(request, problem);
    // While this copy of the write end stays open, an Xvfb that exits early would not show as
    // end-of-file below.
    close(numberPipe[1]);
    if (pid_ < 0) {
        close(numberPipe[0]);
        return false;
    }
    TrackChild(pid_, SIGTERM);
    std::string number;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char c = 0;
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{numberPipe[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t got = read(numberPipe[0], &c, 1);
        if (got <= 0 || c == '\n') break;
        number += c;
    }
    close(numberPipe[0]);
    // Only the newline proves the number complete: "12\n" gives ":12", while a "1" cut off by
    // end-of-file or the deadline is refused. pid_ stays set, so the destructor still stops the
    // process.
    if (number.empty() || c != '\n') {
        problem = "Xvfb did not start";
        return false;
    }
    name_ = ":" + number;
    return true;
}

PrivateDisplay::~PrivateDisplay() {
    if (pid_ < 0) return;
    kill(pid_, SIGTERM);
    int status;
    if (!WaitForExit(pid_, 2000, status)) {
        kill(pid_, SIGKILL);
        WaitForExit(pid_, 2000, status);
    }
    UntrackChild(pid_);
}

}  // namespace frontend
