/*
 * Moves pictures between disk and a testhost::Document. Reading copies the decoder's buffer into
 * the document's own pixel vector. Writing streams encoded PNG chunks through a callback into a
 * temporary file, which then takes the target's place. Both report failure as false plus a reason.
 */
#include "testhost/render/ImageFile.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace render {

bool ReadPicture(const std::string& path, testhost::Document& picture, std::string& reason) {
    int width = 0, height = 0, planes = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &planes, 0);
    if (!pixels) {
        reason = stbi_failure_reason() ? stbi_failure_reason() : "unknown format";
        return false;
    }
    picture.width = width;
    picture.height = height;
    picture.planes = planes;
    // Widening the first factor makes the whole product size_t: 40000 x 20000 x 4 is 3200000000,
    // too large for an int. The copy has to precede the free below.
    picture.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height * planes);
    stbi_image_free(pixels);
    return true;
}

namespace {

struct FileSink {
    FILE* file;
    bool failed;
};

void WriteToSink(void* context, void* data, int size) {
    auto* sink = static_cast<FileSink*>(context);
    // The callback returns nothing, so it cannot stop the encoder; after one short write the flag
    // makes it ignore the remaining chunks.
    if (!sink->failed && std::fwrite(data, 1, static_cast<size_t>(size), sink->file) != static_cast<size_t>(size))
        sink->failed = true;
}

}  // namespace

bool WritePicture(const std::string& path, const testhost::Document& picture, std::string& reason) {
    const std::string partial = path + ".part" + std::to_string(GetCurrentProcessId());
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    FileSink sink{file, false};
    const int encoded = stbi_write_png_to_func(&WriteToSink, &sink, picture.width, picture.height, picture.planes,
                                               picture.pixels.data(), picture.width * picture.planes);
    // fclose flushes buffered bytes, so a full disk may show up here first.
    const bool closed = std::fclose(file) == 0;
    if (!encoded || sink.failed || !closed) {
        reason = encoded ? "the disk refused the data" : "the picture could not be encoded";
        DeleteFileA(partial.c_str());
        return false;
    }
    if (!MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        reason = "cannot replace the file (error " + std::to_string(GetLastError()) + ")";
        DeleteFileA(partial.c_str());
        return false;
    }
    return true;
}

}  // namespace render
