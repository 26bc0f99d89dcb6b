/*
 * Splits a file or standard input into names in one pass, 64 KiB at a time; a name cut by the end
 * of one read is carried over to the next. Names found before a read error stay in `names`.
 */
#include "render/frontend/command/NameList.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "render/frontend/command/CommandLine.h"
#include "render/frontend/report/ShownName.h"

namespace frontend {

bool ReadNameList(const std::string& list, bool nullSeparated, std::vector<std::string>& names,
                  std::string& problem) {
    const bool standardInput = list == standardStream;
    const int fd = standardInput ? 0 : open(list.c_str(), O_RDONLY | O_CLOEXEC);
    const auto failed = [&](int error) {
        problem = "--files-from " + std::string(standardInput ? "standard input" : ShownName(list)) +
                  ": cannot be read: " + std::strerror(error);
        // Leaves standard input (0) open and skips a failed open (-1).
        if (fd > 0) close(fd);
        return false;
    };
    if (fd < 0) return failed(errno);
    const char separator = nullSeparated ? '\0' : '\n';
    std::string name;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failed(errno);
        if (got == 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] != separator) {
                name += buffer[i];
            } else if (!name.empty()) {
                names.push_back(std::move(name));
                // A moved-from string has no promised content, so it is emptied before the next
                // name.
                name.clear();
            }
        }
    }
    // The last name needs no separator after it.
    if (!name.empty()) names.push_back(std::move(name));
    if (!standardInput) close(fd);
    return true;
}

}  // namespace frontend
