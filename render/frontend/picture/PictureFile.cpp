#include "render/frontend/picture/PictureFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "render/frontend/picture/DecodeWords.h"
#include "render/frontend/picture/WebpKind.h"
#include "render/frontend/report/FileKinds.h"
#include "render/frontend/report/ShownName.h"

namespace frontend {

namespace {

// Runs `use` on the bytes of the open file `fd` of `size` bytes; false when
// they cannot be mapped.
bool WithBytes(int fd, size_t size, const std::function<void(const uint8_t*, size_t)>& use) {
    void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) return false;
    use(static_cast<const uint8_t*>(bytes), size);
    munmap(bytes, size);
    return true;
}

// The same for a path, opened without blocking: only a regular file.
bool WithBytes(const std::string& path, const std::function<void(const uint8_t*, size_t)>& use) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    const bool read = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
                      WithBytes(fd, size_t(st.st_size), use);
    close(fd);
    return read;
}

bool IsJpeg(const uint8_t* bytes, size_t size) { return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8; }

// Where the bytes end; a JPEG that may lack only its end marker is judged
// by libjpeg, into `problem` when it is cut short or damaged.
Completeness EndOfBytes(const uint8_t* bytes, size_t size, std::string& problem) {
    const Completeness end = CompletenessOf(bytes, size);
    if (end != Completeness::endMissing || !IsJpeg(bytes, size)) return end;
    const JpegVerdict verdict = CheckJpeg(bytes, size);
    if (verdict.kind == JpegVerdict::truncated) problem = TruncatedCause(verdict.words);
    if (verdict.kind == JpegVerdict::damaged) problem = DamagedCause(verdict.words);
    return end;
}

}  // namespace

bool CheckFile(const std::string& path, std::string& problem, Completeness& end) {
    // Only a regular file is opened: opening a named pipe waits for a
    // writer, and a device may never end.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        problem = std::string("is ") + KindOf(st.st_mode) + ", not a picture";
        return false;
    }
    // Not blocking, should it have become a pipe since.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int e = errno;
        struct stat link;
        if (e == ENOENT && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            problem = "is a symbolic link to " + ShownName(WhereLinkLeads(path)) + ", which is not there";
        else if (e == ENOENT) problem = "no such file";
        else if (e == EACCES) problem = "cannot be read: permission denied";
        else problem = std::string("cannot be opened: ") + std::strerror(e);
        return false;
    }
    bool ok = fstat(fd, &st) == 0;
    if (!ok) problem = std::string("cannot be read: ") + std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) problem = std::string("is ") + KindOf(st.st_mode) + ", not a picture", ok = false;
    else if (st.st_size == 0) problem = "is empty", ok = false;
    std::string judged;  // a JPEG's verdict
    if (ok && !WithBytes(fd, size_t(st.st_size),
                         [&](const uint8_t* bytes, size_t size) { end = EndOfBytes(bytes, size, judged); })) {
        problem = std::string("cannot be read: ") + std::strerror(errno);
        ok = false;
    } else if (ok && end == Completeness::truncated) {
        problem = TruncatedCause("");
        ok = false;
    } else if (ok && !judged.empty()) {
        problem = judged;
        ok = false;
    }
    close(fd);
    return ok;
}

Completeness EndOf(const std::string& path) {
    Completeness end = Completeness::unknown;
    if (!WithBytes(path, [&end](const uint8_t* bytes, size_t size) { end = CompletenessOf(bytes, size); }))
        return Completeness::unknown;
    return end;
}

bool IsLosslessWebp(const std::string& path) {
    bool lossless = false;
    WithBytes(path, [&lossless](const uint8_t* bytes, size_t size) { lossless = IsLosslessWebp(bytes, size); });
    return lossless;
}

JpegVerdict JpegVerdictOf(const std::string& path) {
    JpegVerdict verdict;
    const int e = errno;
    errno = 0;
    if (!WithBytes(path, [&verdict](const uint8_t* bytes, size_t size) { verdict = CheckJpeg(bytes, size); })) {
        verdict.kind = JpegVerdict::damaged;
        verdict.words = std::string("it cannot be read again: ") + std::strerror(errno ? errno : EIO);
    }
    errno = e;
    return verdict;
}

}  // namespace frontend
