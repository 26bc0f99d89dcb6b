/*
 * Connects a libvips custom target to an open descriptor through its write, read and seek signals.
 * What libvips writes goes to WriteAll, for a PNG by way of PngExifOnce, and a system call that
 * fails leaves its errno in error_ for Error() to put into words afterwards. The descriptor is
 * neither opened nor closed here.
 */
#include "render/frontend/picture/FileTarget.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace frontend {

FileTarget::FileTarget(int fd, bool png, std::vector<uint8_t> pngChunks)
    : fd_(fd),
      png_(png ? new PngExifOnce(std::move(pngChunks)) : nullptr),
      target_(VIPS_TARGET(vips_target_custom_new())) {
    // The handlers get this object as a bare pointer, so it must stay alive and in place while the
    // target can still emit.
    g_signal_connect(target_.get_target(), "write", G_CALLBACK(OnWrite), this);
    g_signal_connect(target_.get_target(), "read", G_CALLBACK(OnRead), this);
    g_signal_connect(target_.get_target(), "seek", G_CALLBACK(OnSeek), this);
}

std::string FileTarget::Error() const { return error_ ? std::strerror(error_) : ""; }

bool FileTarget::WriteAll(const uint8_t* data, size_t length) {
    while (length) {
        const ssize_t n = write(fd_, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 sets no errno; EIO stands in, so that Error() has words and the loop
            // cannot spin.
            error_ = n < 0 ? errno : EIO;
            return false;
        }
        data += n;
        length -= size_t(n);
    }
    return true;
}

gint64 FileTarget::OnWrite(VipsTargetCustom*, const void* data, gint64 length, gpointer self) {
    FileTarget& target = *static_cast<FileTarget*>(self);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const bool written =
        target.png_ ? target.png_->Pass(bytes, size_t(length),
                                        [&](const uint8_t* kept, size_t n) { return target.WriteAll(kept, n); })
                    : target.WriteAll(bytes, size_t(length));
    // The count libvips handed over, not the count written, which differs when PngExifOnce adds
    // chunks.
    return written ? length : -1;
}

gint64 FileTarget::OnRead(VipsTargetCustom*, void* data, gint64 length, gpointer self) {
    FileTarget& target = *static_cast<FileTarget*>(self);
    for (;;) {
        const ssize_t n = read(target.fd_, data, size_t(length));
        // 0, the end of the file, goes back as it is.
        if (n >= 0 || errno != EINTR) {
            if (n < 0) target.error_ = errno;
            return n;
        }
    }
}

gint64 FileTarget::OnSeek(VipsTargetCustom*, gint64 offset, int whence, gpointer self) {
    FileTarget& target = *static_cast<FileTarget*>(self);
    const off_t at = lseek(target.fd_, off_t(offset), whence);
    if (at < 0) target.error_ = errno;
    return at;
}

}  // namespace frontend
