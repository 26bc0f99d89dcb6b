#include "render/frontend/TempFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "render/frontend/ShownName.h"

namespace frontend {

namespace {

// ".NAME" + mark + six characters of mkstemp's.
const std::string mark = ".ombrel-";
constexpr size_t uniqueChars = 6;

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

std::string FolderOf(const std::string& target) {
    const auto slash = target.find_last_of('/');
    return slash == std::string::npos ? "" : target.substr(0, slash + 1);
}

bool IsTempName(const std::string& name) {
    const size_t tail = mark.size() + uniqueChars;
    if (name.size() < 2 + tail || name[0] != '.' || name.compare(name.size() - tail, mark.size(), mark) != 0)
        return false;
    for (size_t i = name.size() - uniqueChars; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

bool SameFile(int fd, const std::string& path) {
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

void RemoveIfAbandoned(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    // Locked: the file is no live command's, and no command locks it now
    // but this one (its maker checks, once it holds the lock, that the
    // file it made is still there).
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        SameFile(fd, path))
        unlink(path.c_str());
    close(fd);
}

}  // namespace

TempFile::TempFile(const std::string& target, std::string& problem) : target_(target) {
    const auto slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const mode_t mode = NewFileMode();
    std::lock_guard<std::mutex> hold(registryLock);
    // Another command may take a file made here for abandoned before it
    // is locked, and remove it: then another name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string pattern = FolderOf(target) + "." + name + mark + std::string(uniqueChars, 'X');
        const int fd = mkostemp(&pattern[0], O_CLOEXEC);
        if (fd < 0) {
            problem = "cannot write beside " + ShownName(target) + ": " + std::strerror(errno);
            return;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, pattern)) {
            fd_ = fd;
            path_ = pattern;
            break;
        }
        close(fd);
    }
    if (fd_ < 0) {
        problem = "cannot write beside " + ShownName(target) + ": its temporary files keep being removed";
        return;
    }
    fchmod(fd_, mode);
    lock_ = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    Registry().insert(path_);
}

TempFile::~TempFile() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) {
        std::lock_guard<std::mutex> hold(registryLock);
        unlink(path_.c_str());
        Registry().erase(path_);
    }
    if (lock_ >= 0) close(lock_);
}

bool TempFile::Commit(std::string& problem) {
    // The lock stays with lock_, the same open file, until the rename.
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        problem = "cannot write " + ShownName(target_) + ": " + std::strerror(errno);
        return false;
    }
    std::lock_guard<std::mutex> hold(registryLock);
    if (rename(path_.c_str(), target_.c_str()) != 0) {
        problem = "cannot write " + ShownName(target_) + ": " + std::strerror(errno);
        return false;
    }
    Registry().erase(path_);
    path_.clear();
    return true;
}

void RemoveAbandonedTempFiles(const std::vector<std::string>& targets) {
    std::set<std::string> folders;
    for (const std::string& target : targets) folders.insert(FolderOf(target));
    for (const std::string& folder : folders) {
        DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
        if (!dir) continue;
        while (const dirent* entry = readdir(dir))
            if (IsTempName(entry->d_name)) RemoveIfAbandoned(folder + entry->d_name);
        closedir(dir);
    }
}

void RemoveAllTempFilesForExit() {
    registryLock.lock();
    for (const std::string& path : Registry()) unlink(path.c_str());
    Registry().clear();
}

}  // namespace frontend
