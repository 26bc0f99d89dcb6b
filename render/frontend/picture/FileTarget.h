#pragma once
// A libvips target that writes a result to its open file and keeps the
// system's own words when a write fails ("No space left on device"), where
// libvips' own file targets say only "write error". The file must be open
// for reading too.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <vips/vips8>

#include "render/frontend/picture/PngExifOnce.h"

namespace frontend {

class FileTarget {
public:
    // `png`: the stream is a PNG, passed through PngExifOnce, which puts
    // `pngChunks` (whole chunks) before its pixels.
    FileTarget(int fd, bool png, std::vector<uint8_t> pngChunks = {});
    FileTarget(const FileTarget&) = delete;
    FileTarget& operator=(const FileTarget&) = delete;

    vips::VTarget& Target() { return target_; }
    // Why the write failed, in the system's words; empty when none did.
    std::string Error() const;

private:
    static gint64 OnWrite(VipsTargetCustom*, const void* data, gint64 length, gpointer self);
    // The TIFF writer reads back and moves about in what it wrote.
    static gint64 OnRead(VipsTargetCustom*, void* data, gint64 length, gpointer self);
    static gint64 OnSeek(VipsTargetCustom*, gint64 offset, int whence, gpointer self);
    bool WriteAll(const uint8_t* data, size_t length);

    int fd_;
    int error_ = 0;
    std::unique_ptr<PngExifOnce> png_;
    vips::VTarget target_;
};

}  // namespace frontend
