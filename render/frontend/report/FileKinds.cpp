/*
 * Puts a file's mode into words and reads a symbolic link's target.
 */
#include "render/frontend/report/FileKinds.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace frontend {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    // Matches only a mode from lstat, since stat follows the link.
    if (S_ISLNK(mode)) return "a symbolic link";
    return "a regular file";
}

std::string WhereLinkLeads(const std::string& path) {
    char leads[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), leads, sizeof leads);
    // readlink adds no NUL, so its count sets the length; a failure gives an empty string.
    return std::string(leads, n > 0 ? size_t(n) : 0);
}

}  // namespace frontend
