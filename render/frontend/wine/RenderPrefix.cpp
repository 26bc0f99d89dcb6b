#include "render/frontend/wine/RenderPrefix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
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
    // Wine's runner is a script whose programs do the work: stopped, they
    // all go, and the making stops with the command.
    TrackChild(pid, SIGKILL, true);
    int status = 0;
    WaitForExit(pid, -1, status);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        problem = "preparing the Wine prefix " + places.prefix + " failed";
        return false;
    }
    return true;
}

bool Mark(const std::string& prefix, std::string& problem) {
    const int fd = open((prefix + readyMark).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    problem = "cannot mark the Wine prefix " + prefix + " ready: " + std::strerror(errno);
    return false;
}

// The makings of the prefix beside it, ".making-XXXXXX" after its name:
// one a command left when it was stopped is removed by the next, which
// holds the lock of the making.
std::string MakingPattern(const std::string& prefix) { return prefix + ".making-"; }

void RemoveCutShortMakings(const std::string& prefix) {
    const std::filesystem::path pattern(MakingPattern(prefix));
    const std::string start = pattern.filename().string();
    const std::string folder = pattern.has_parent_path() ? pattern.parent_path().string() : ".";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> found;
    while (const dirent* entry = readdir(dir))
        if (std::strncmp(entry->d_name, start.c_str(), start.size()) == 0) found.push_back(folder + "/" + entry->d_name);
    closedir(dir);
    std::error_code ignored;
    for (const std::string& making : found) std::filesystem::remove_all(making, ignored);
}

// Made in a folder of its own beside it and renamed into place whole, once
// its Wine has ended (so that none of its programs goes on in the old
// place): a making cut short leaves no half-made prefix where the commands
// look for one. A prefix there without its ready mark, made before it was
// made so, is prepared where it is.
bool MakePrefix(const Places& places, const std::string& display, std::string& problem) {
    struct stat st;
    if (lstat(places.prefix.c_str(), &st) == 0) {
        if (!RunWine(places, display, {"--prepare", "unmanaged", "lean"}, problem)) return false;
        return Mark(places.prefix, problem);
    }
    std::string making = MakingPattern(places.prefix) + "XXXXXX";
    if (!mkdtemp(&making[0])) {
        problem = "cannot make the Wine prefix " + places.prefix + ": " + std::strerror(errno);
        return false;
    }
    Places there = places;
    there.prefix = making;
    // The one preparation of a prefix (scripts/wine-env.sh): the render
    // prefix's windows are on its private Xvfb, and its programs need
    // none of the services a prefix starts with.
    bool ok = RunWine(there, display, {"--prepare", "unmanaged", "lean", "settled"}, problem);
    if (!ok) problem = "preparing the Wine prefix " + places.prefix + " failed";
    ok = ok && Mark(making, problem);
    if (ok && rename(making.c_str(), places.prefix.c_str()) != 0) {
        problem = "cannot put the Wine prefix " + places.prefix + " in place: " + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        std::error_code ignored;
        std::filesystem::remove_all(making, ignored);
    }
    return ok;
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
        RemoveCutShortMakings(places.prefix);
        // Some seconds with nothing else to show for them.
        Note("making the render prefix " + ShownName(places.prefix) + " (once; it takes some seconds)");
        ok = MakePrefix(places, display, problem);
    }
    close(lock);
    return ok;
}

}  // namespace frontend
