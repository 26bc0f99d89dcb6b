#include "render/frontend/wine/RenderPrefix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "render/frontend/wine/Processes.h"
#include "render/frontend/report/Report.h"
#include "render/frontend/report/ShownName.h"

namespace frontend {

namespace {

constexpr const char* readyMark = "/.ombrel-render-prefix";

bool RunWine(const Places& places, const std::string& display, std::vector<std::string> args, std::string& problem) {
    SpawnRequest request;
    request.argv = WineCommand(places, args);
    request.env = WineEnvironment(display);
    const pid_t pid = Spawn(request, problem);
    if (pid < 0) return false;
    TrackChild(pid, SIGKILL);
    int status = 0;
    WaitForExit(pid, -1, status);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        problem = "preparing the Wine prefix " + places.prefix + " failed";
        return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> WineCommand(const Places& places, const std::vector<std::string>& program) {
    std::vector<std::string> argv = {places.wineRun, "--prefix", places.prefix};
    argv.insert(argv.end(), program.begin(), program.end());
    return argv;
}

std::vector<std::string> WineEnvironment(const std::string& display) {
    return EnvironmentWith({{"DISPLAY", display}});
}

bool PrepareRenderPrefix(const Places& places, const std::string& display, std::string& problem) {
    const std::string mark = places.prefix + readyMark;
    if (access(mark.c_str(), F_OK) == 0) return true;

    const std::string lockPath = places.records + ".lock";
    const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        Note("waiting for another command to make the render prefix " + ShownName(places.prefix));
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        problem = "cannot lock " + lockPath + ": " + std::strerror(errno);
        if (lock >= 0) close(lock);
        return false;
    }
    bool ok = access(mark.c_str(), F_OK) == 0;
    if (!ok) {
        // Some seconds with nothing else to show for them.
        Note("making the render prefix " + ShownName(places.prefix) + " (once; it takes some seconds)");
        // The one preparation of a prefix (scripts/wine-env.sh): the render
        // prefix's windows are on its private Xvfb, and its programs need
        // none of the services a prefix starts with.
        ok = RunWine(places, display, {"--prepare", "unmanaged", "lean"}, problem);
        if (ok) {
            const int fd = open(mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ok = fd >= 0;
            if (fd >= 0) close(fd);
            if (!ok) problem = "cannot mark the Wine prefix " + places.prefix + " ready: " + std::strerror(errno);
        }
    }
    close(lock);
    return ok;
}

}  // namespace frontend
