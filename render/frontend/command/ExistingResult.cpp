/*
 * Decides whether a result may take the place of what is at its path, compares a file there with
 * new bytes, and carries the old file's owner and mode over to the new one. The checks return
 * false with the reason in problem, worded to follow the path in a message.
 */
#include "render/frontend/command/ExistingResult.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/frontend/report/FileKinds.h"
#include "render/frontend/report/ShownName.h"

namespace frontend {

bool ResultFile(const std::string& path, std::string& file, std::string& problem) {
    file = path;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return true;  // a new file; its folder is checked apart
    if (S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        // lstat saw the link itself, so one that leads nowhere is refused here instead of passing
        // for a new file. stat then fills st with what the link leads to, which the checks below
        // judge.
        if (stat(path.c_str(), &st) != 0 || !realpath(path.c_str(), resolved)) {
            problem = "it is a symbolic link to " + ShownName(WhereLinkLeads(path)) +
                      ", which is not there (write to that file itself, or remove the link)";
            return false;
        }
        // From here on the link's end is meant: a rename onto it leaves the link in place.
        file = resolved;
    }
    if (S_ISDIR(st.st_mode)) {
        problem = "it is a folder";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = std::string("it is ") + KindOf(st.st_mode) + "; a result replaces only a regular file";
        return false;
    }
    // Asked outright because a rename needs rights on the folder only, and would replace a
    // read-only file too.
    if (access(file.c_str(), W_OK) != 0) {
        problem = std::string("the file there may not be replaced: ") + std::strerror(errno);
        return false;
    }
    return true;
}

std::string IsTheInput(const std::string& input) {
    return "it is the input " + ShownName(input) + ", and an input is never overwritten";
}

// The return says whether the comparison could be made, and same holds its answer. fd must be open
// for reading; pread leaves its offset where it was.
bool SameBytes(const std::string& path, int fd, bool& same, std::string& problem) {
    const int there = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat a, b;
    if (there < 0 || fstat(there, &a) != 0 || fstat(fd, &b) != 0) {
        problem = std::strerror(errno);
        if (there >= 0) close(there);
        return false;
    }
    // Files of different sizes skip the loop and are not read; two empty ones are the same at
    // once.
    same = a.st_size == b.st_size;
    std::vector<char> ours(1 << 16), theirs(ours.size());
    for (off_t at = 0; same && at < a.st_size;) {
        // At most 65536 bytes a round: a file of 100000 takes one full read, then 34464.
        const size_t want = size_t(std::min<off_t>(off_t(ours.size()), a.st_size - at));
        const ssize_t n = pread(fd, ours.data(), want, at);
        const ssize_t m = n > 0 ? pread(there, theirs.data(), size_t(n), at) : 0;
        // The offset has not moved yet, so both reads are simply made again.
        if ((n < 0 || m < 0) && errno == EINTR) continue;
        // Reading nothing before the size fstat gave means the file has shrunk, and errno has no
        // reason to show.
        if (n <= 0 || m <= 0) {
            problem = n < 0 || m < 0 ? std::strerror(errno) : "it changed while it was read";
            close(there);
            return false;
        }
        same = m == n && std::memcmp(ours.data(), theirs.data(), size_t(n)) == 0;
        at += n;
    }
    close(there);
    return true;
}

void KeepReplacedAttributes(int fd, const std::string& file) {
    struct stat st;
    // With no regular file to replace, the new one keeps the owner and mode it has.
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    // Owner first: changing it may clear mode bits. Only root may give a
    // file away, and a group only to one of the caller's; otherwise the
    // result is the caller's, as any file they write.
    if (fchown(fd, st.st_uid, st.st_gid) != 0) (void)!fchown(fd, uid_t(-1), st.st_gid);
    // Only the permission bits are carried over: a file of mode 4755 gives 0755, without
    // set-user-ID.
    fchmod(fd, st.st_mode & 0777);
}

}  // namespace frontend
