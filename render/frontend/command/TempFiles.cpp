#include "render/frontend/command/TempFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "render/frontend/command/ExistingResult.h"
#include "render/frontend/command/Paths.h"
#include "render/frontend/report/ShownName.h"

namespace frontend {

namespace {

// ".NAME" + mark + the six characters mkostemp puts in place of its X's.
const std::string mark = ".ombrel-";
const std::string unique = "XXXXXX";
// The one kind of temporary folder, before its six characters.
const std::string folderStart = ".names" + mark;

std::mutex registryLock;
// Never destroyed: the signal handler's thread may still remove the files
// while exit() runs the static destructors.
std::set<std::string>& Registry() {
    static auto& paths = *new std::set<std::string>;
    return paths;
}
// The files this command put in place, by device and inode, with the name
// each was put in place as: no result replaces another (Commit).
std::map<std::pair<dev_t, ino_t>, std::string>& Placed() {
    static auto& files = *new std::map<std::pair<dev_t, ino_t>, std::string>;
    return files;
}
std::set<std::string>& FolderRegistry() {
    static auto& paths = *new std::set<std::string>;
    return paths;
}
// The folders this command made for its results: taken back where a result
// was not put in place and nothing else came into them.
std::set<std::string>& MadeFolders() {
    static auto& paths = *new std::set<std::string>;
    return paths;
}

// The folders from `folder` up to `base`, but for `base`, the deepest
// first: ("out", "out/a/b") -> out/a/b, out/a.
std::vector<std::string> FoldersBelow(const std::string& base, const std::string& folder) {
    std::vector<std::string> chain;
    for (std::string at = folder; at.size() > base.size() && at.compare(0, base.size(), base) == 0;
         at = FolderOf(at))
        chain.push_back(at);
    return chain;
}

// Makes what is not there of `folder` below `base`; false with errno set.
// The registry's lock held.
bool MakeFoldersBelow(const std::string& base, const std::string& folder) {
    const std::vector<std::string> chain = FoldersBelow(base, folder);
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        if (mkdir(at->c_str(), 0777) == 0)
            MadeFolders().insert(*at);
        else if (errno != EEXIST)
            return false;
    }
    return true;
}

// Removes what this command made of `folder` below `base` and what is
// empty, from the deepest up. The registry's lock held.
void TakeBackFolders(const std::string& base, const std::string& folder) {
    for (const std::string& at : FoldersBelow(base, folder)) {
        const auto made = MadeFolders().find(at);
        if (made == MadeFolders().end() || rmdir(at.c_str()) != 0) return;
        MadeFolders().erase(made);
    }
}

// The paths for a fault's handler: a slot is written, then marked live;
// its version changes with every change of its state, so the handler
// takes only a path it read whole while the slot stayed live. A file
// that finds no free slot is left, should the command fault, to the next
// command's clean-up (below).
struct FaultSlot {
    enum State : int { free, writing, live, leaving };
    std::atomic<int> state{free};
    std::atomic<unsigned> version{0};
    char path[4096];
};
constexpr int faultSlots = 256;
FaultSlot faultTable[faultSlots];

int KeepForFault(const std::string& path) {
    if (path.size() >= sizeof faultTable[0].path) return -1;
    for (int i = 0; i < faultSlots; ++i) {
        FaultSlot& slot = faultTable[i];
        int expected = FaultSlot::free;
        if (!slot.state.compare_exchange_strong(expected, FaultSlot::writing)) continue;
        ++slot.version;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        ++slot.version;
        slot.state = FaultSlot::live;
        return i;
    }
    return -1;
}

void ForgetForFault(int i) {
    if (i < 0) return;
    FaultSlot& slot = faultTable[i];
    slot.state = FaultSlot::leaving;
    ++slot.version;
    slot.state = FaultSlot::free;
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

bool IsTempName(const std::string& name) {
    const size_t tail = mark.size() + unique.size();
    if (name.size() < 2 + tail || name[0] != '.' || name.compare(name.size() - tail, mark.size(), mark) != 0)
        return false;
    for (size_t i = name.size() - unique.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

bool SameFile(int fd, const std::string& path) {
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// A temporary folder holds plain files only.
void RemoveFolder(const std::string& path) {
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                unlinkat(dirfd(dir), entry->d_name, 0);
        closedir(dir);
    }
    rmdir(path.c_str());
}

void RemoveIfAbandoned(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    // Locked here: no live command holds the file, and none takes it now
    // (its maker checks, once it holds the lock, that the file it made is
    // still there).
    if (fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && st.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path)) {
        if (!S_ISDIR(st.st_mode)) unlink(path.c_str());
        else if (NameOf(path).compare(0, folderStart.size(), folderStart) == 0) RemoveFolder(path);
    }
    close(fd);
}

// Renames `from` onto `to`; `keepExisting`: only while nothing is at `to`,
// in one step, so that a result another command put there meanwhile (one
// of a split data set's) stays. errno says why not.
bool Place(const std::string& from, const std::string& to, bool keepExisting, std::string& problem) {
    if (!keepExisting ? rename(from.c_str(), to.c_str()) == 0
                      : renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system that cannot rename so still links so: a link is never
    // made onto a name that is taken.
    if (keepExisting && errno == EINVAL && link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    const int error = errno;
    problem = error == EEXIST ? "a file is there already" : std::strerror(error);
    errno = error;
    return false;
}

}  // namespace

TempFile::TempFile(const std::string& target, std::string& problem, Placing placing,
                   const std::string& foldersBelow)
    : target_(target), placing_(placing) {
    if (placing == Placing::standardOutput || placing == Placing::readBackOnly) {
        // Gone with the command, whatever ends it: nothing to register.
        fd_ = memfd_create("result", MFD_CLOEXEC);
        if (fd_ < 0) problem = std::strerror(errno);
        return;
    }
    // Its folders are made, and taken back, only for a file on the disk.
    foldersBelow_ = foldersBelow;
    const std::string folder = FolderOf(target);
    const mode_t mode = NewFileMode();
    std::lock_guard<std::mutex> hold(registryLock);
    // Another command may take a file made here for abandoned before it is
    // locked, and remove it: then another name. Another may take back a
    // folder it made, which this one needs too: then it is made again.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        // A name as long as the file system takes must still be writable:
        // the hidden name beside it keeps only as much of it as fits.
        const size_t room = LongestNameIn(folder) - 1 - mark.size() - unique.size();
        std::string pattern = folder + "/." + CutName(NameOf(target), room) + mark + unique;
        const int fd = mkostemp(&pattern[0], O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && !foldersBelow.empty() && MakeFoldersBelow(foldersBelow, folder)) continue;
        if (fd < 0) {
            problem = std::strerror(errno);
            return;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, pattern)) {
            fd_ = fd;
            path_ = pattern;
        } else {
            close(fd);
        }
    }
    if (fd_ < 0) {
        problem = "the temporary files beside it keep being removed";
        return;
    }
    fchmod(fd_, mode);
    KeepReplacedAttributes(fd_, target);
    lock_ = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    Registry().insert(path_);
    faultSlot_ = KeepForFault(path_);
}

TempFile::~TempFile() {
    if (fd_ >= 0) close(fd_);
    const bool takeBack = !placed_ && !foldersBelow_.empty();
    if (!path_.empty() || takeBack) {
        std::lock_guard<std::mutex> hold(registryLock);
        if (!path_.empty()) {
            unlink(path_.c_str());
            Registry().erase(path_);
            ForgetForFault(faultSlot_);
        }
        if (takeBack) TakeBackFolders(foldersBelow_, FolderOf(target_));
    }
    if (lock_ >= 0) close(lock_);
}

void TempFile::Evict() {
    struct stat st;
    // A file in memory takes no room on a disk.
    if (placing_ == Placing::standardOutput || placing_ == Placing::readBackOnly || fd_ < 0 || evicted_ || fstat(fd_, &st) != 0 || st.st_size == 0)
        return;
    std::vector<unsigned char> bytes(size_t(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = pread(fd_, bytes.data() + got, bytes.size() - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // kept where it is
        got += size_t(n);
    }
    if (ftruncate(fd_, 0) != 0) return;
    bytes_ = std::move(bytes);
    evicted_ = true;
}

bool TempFile::SendToStandardOutput(std::string& problem) {
    // Plain writes: sendfile refuses a standard output opened to append (>>).
    const off_t size = lseek(fd_, 0, SEEK_END);
    std::vector<char> buffer(1 << 20);
    off_t at = 0;
    size_t held = 0, put = 0;
    while (at < size || put < held) {
        if (put == held) {
            const ssize_t got = pread(fd_, buffer.data(), buffer.size(), at);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                problem = got < 0 ? std::strerror(errno) : "the result is shorter than it was";
                return false;
            }
            at += got;
            held = size_t(got);
            put = 0;
        }
        const ssize_t sent = write(1, buffer.data() + put, held - put);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) {
            const uint64_t before = uint64_t(at) - held + put;
            problem = std::strerror(sent < 0 ? errno : EIO);
            if (before > 0)
                problem += " after " + std::to_string(before) + " of its " + std::to_string(size) + " bytes were sent";
            return false;
        }
        put += size_t(sent);
    }
    return true;
}

bool TempFile::Restore(std::string& problem) {
    for (size_t put = 0; evicted_ && put < bytes_.size();) {
        const ssize_t n = pwrite(fd_, bytes_.data() + put, bytes_.size() - put, off_t(put));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            problem = std::strerror(n < 0 ? errno : EIO);
            // What it could write goes, leaving the room to the results after it.
            (void)!ftruncate(fd_, 0);
            return false;
        }
        put += size_t(n);
    }
    evicted_ = false;
    bytes_ = {};
    return true;
}

bool TempFile::Commit(std::string& problem) {
    if (placing_ == Placing::standardOutput) {
        const bool sent = SendToStandardOutput(problem);
        close(fd_);
        fd_ = -1;
        return sent;
    }
    if (placing_ == Placing::readBackOnly) {
        problem = "it is only read back";
        return false;
    }
    if (!Restore(problem)) return false;
    // The lock stays with lock_, the same open file, until the rename.
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    std::lock_guard<std::mutex> hold(registryLock);
    // A name the plan took for another than an earlier result's, which the
    // file system takes for the same (by a rule no check foresaw): that
    // result stays, and this one fails.
    struct stat there;
    if (stat(target_.c_str(), &there) == 0) {
        const auto earlier = Placed().find({there.st_dev, there.st_ino});
        if (earlier != Placed().end()) {
            problem = "the file system there takes it for " + ShownName(earlier->second) +
                      ", which this command wrote";
            return false;
        }
    }
    if (!Place(path_, target_, placing_ == Placing::keepExisting, problem)) {
        foundThere_ = errno == EEXIST;
        return false;
    }
    struct stat placed;
    if (fstat(lock_, &placed) == 0) Placed()[{placed.st_dev, placed.st_ino}] = target_;
    Registry().erase(path_);
    ForgetForFault(faultSlot_);
    faultSlot_ = -1;
    path_.clear();
    placed_ = true;
    return true;
}

TempFolder::TempFolder(const std::string& folder) {
    std::lock_guard<std::mutex> hold(registryLock);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        std::string pattern = InFolder(folder, folderStart + unique);
        if (!mkdtemp(&pattern[0])) return;
        const int fd = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, pattern)) {
            fd_ = fd;
            path_ = pattern;
        } else if (fd >= 0) {
            close(fd);
        }
    }
    if (fd_ >= 0) FolderRegistry().insert(path_);
}

TempFolder::~TempFolder() {
    if (fd_ < 0) return;
    std::lock_guard<std::mutex> hold(registryLock);
    RemoveFolder(path_);
    FolderRegistry().erase(path_);
    close(fd_);
}

void RemoveAbandonedTempFiles(const std::vector<std::string>& targets) {
    std::set<std::string> folders;
    for (const std::string& target : targets) folders.insert(FolderOf(target));
    for (const std::string& folder : folders) {
        DIR* dir = opendir(folder.c_str());
        if (!dir) continue;
        while (const dirent* entry = readdir(dir))
            if (IsTempName(entry->d_name)) RemoveIfAbandoned(folder + "/" + entry->d_name);
        closedir(dir);
    }
}

void RemoveTempFilesAfterFault() {
    for (FaultSlot& slot : faultTable) {
        const unsigned before = slot.version;
        if (slot.state != FaultSlot::live) continue;
        char path[sizeof slot.path];
        std::memcpy(path, slot.path, sizeof path);
        path[sizeof path - 1] = 0;
        if (slot.state == FaultSlot::live && slot.version == before) unlink(path);
    }
}

void RemoveAllTempFilesForExit() {
    registryLock.lock();
    for (const std::string& path : Registry()) unlink(path.c_str());
    Registry().clear();
    // The deepest first: a folder is empty only once those in it are gone.
    std::vector<std::string> made(MadeFolders().begin(), MadeFolders().end());
    std::sort(made.begin(), made.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : made) rmdir(folder.c_str());
    MadeFolders().clear();
    for (const std::string& path : FolderRegistry()) RemoveFolder(path);
    FolderRegistry().clear();
}

}  // namespace frontend
