#include "render/frontend/TempFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "render/frontend/ExistingResult.h"
#include "render/frontend/Paths.h"

namespace frontend {

namespace {

std::mutex registryLock;
// Never destroyed: the signal handler's thread may still remove the files
// while exit() runs the static destructors.
std::set<std::string>& Registry() {
    static auto& paths = *new std::set<std::string>;
    return paths;
}

// The mode a plain new file gets: temporary files start private.
mode_t NewFileMode() {
    static const mode_t mode = [] {
        const mode_t mask = umask(022);
        umask(mask);
        return mode_t(0666 & ~mask);
    }();
    return mode;
}

}  // namespace

TempFile::TempFile(const std::string& target, std::string& problem) : target_(target) {
    const std::string folder = FolderOf(target);
    // A name as long as the file system takes must still be writable: the
    // hidden name beside it keeps only as much of it as fits.
    const std::string mark = ".ombrel-XXXXXX";
    const size_t room = LongestNameIn(folder) - 1 - mark.size();
    std::string pattern = folder + "/." + CutName(NameOf(target), room) + mark;
    const mode_t mode = NewFileMode();
    std::lock_guard<std::mutex> hold(registryLock);
    fd_ = mkostemp(&pattern[0], O_CLOEXEC);
    if (fd_ < 0) {
        problem = std::strerror(errno);
        return;
    }
    fchmod(fd_, mode);
    KeepReplacedAttributes(fd_, target);
    path_ = pattern;
    Registry().insert(path_);
}

TempFile::~TempFile() {
    if (fd_ >= 0) close(fd_);
    if (path_.empty()) return;
    std::lock_guard<std::mutex> hold(registryLock);
    unlink(path_.c_str());
    Registry().erase(path_);
}

bool TempFile::Commit(std::string& problem) {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    std::lock_guard<std::mutex> hold(registryLock);
    if (rename(path_.c_str(), target_.c_str()) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    Registry().erase(path_);
    path_.clear();
    return true;
}

void RemoveAllTempFilesForExit() {
    registryLock.lock();
    for (const std::string& path : Registry()) unlink(path.c_str());
    Registry().clear();
}

}  // namespace frontend
