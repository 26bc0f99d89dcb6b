/*
 * Drains descriptor 0 into a memory file and hands back a path to it; `file` is set only once the
 * whole input is copied.
 */
#include "render/frontend/command/StandardInput.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace frontend {

bool CopyStandardInput(std::string& file, std::string& problem) {
    if (isatty(0)) {
        problem = "- reads the picture from standard input, which is a terminal: pipe or redirect a picture into it";
        return false;
    }
    // Never closed: the path below opens it until the command ends.
    const int copy = memfd_create("standard input", MFD_CLOEXEC);
    if (copy < 0) {
        problem = std::string("cannot hold standard input's picture: ") + std::strerror(errno);
        return false;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(0, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            problem = std::string("standard input cannot be read: ") + std::strerror(errno);
            return false;
        }
        // End of input: an empty one still succeeds, with an empty file.
        if (got == 0) break;
        // A write may take fewer bytes than asked: of 65536 read, if 40000 go, the next round
        // writes the other 25536.
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = write(copy, buffer + put, size_t(got - put));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                problem = std::string("cannot hold standard input's picture: ") + std::strerror(errno);
                return false;
            }
            put += n;
        }
    }
    // Each open of this path starts at byte 0, though `copy` itself stands at the end. It works in
    // this process only: `self` is whoever opens it.
    file = "/proc/self/fd/" + std::to_string(copy);
    return true;
}

}  // namespace frontend
