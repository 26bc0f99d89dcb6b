/*
 * Reads and replaces a file through an open descriptor, using positioned calls that are repeated
 * until all bytes are moved, since one call may move fewer than asked.
 */
#include "render/frontend/picture/WholeFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace frontend {

bool ReadWhole(int fd, std::vector<uint8_t>& data, std::string& problem) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    data.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = pread(fd, data.data() + done, data.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Zero bytes means the file is now shorter than fstat said, and errno tells nothing
            // about that.
            problem = n < 0 ? std::strerror(errno) : "the file ended early";
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool Rewrite(int fd, const uint8_t* data, size_t size, std::string& problem) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            problem = std::strerror(n < 0 ? errno : EIO);
            return false;
        }
        done += size_t(n);
    }
    // Cuts off what remains of a longer old file: 994 bytes written over 1000 leave 6 to drop.
    // pwrite does not move the offset, so it is set here.
    if (ftruncate(fd, off_t(size)) != 0 || lseek(fd, off_t(size), SEEK_SET) < 0) {
        problem = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace frontend
