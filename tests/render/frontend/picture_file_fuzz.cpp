// libFuzzer target for what the front end makes of a picture file before
// any pixel is decoded: where a PNG, JPEG or WebP ends (FileEnds.h), the
// header checks of ReadHeader, and the size check against the server's
// limit (PictureLimit.h). Each input is the bytes of one file, which
// ReadHeader reads as a file (an anonymous one, through /proc/self/fd).
//
// Second opinions, where there is one:
// - A file the file-end check calls complete is never called truncated:
//   not by ReadHeader, nor when it is decoded as the front end decodes it
//   (pictures of at most a megapixel), whatever libvips says of it.
// - The size check must agree with the server's own (JobProblem) and with
//   the product of width, height and planes in 128 bits.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/frontend/picture/FileEnds.h"
#include "render/frontend/picture/Picture.h"
#include "render/frontend/picture/PictureLimit.h"
#include "render/protocol/RenderProtocol.h"

namespace {

namespace rp = renderprotocol;
using namespace frontend;

constexpr uint64_t largestDecode = uint64_t{1} << 20;  // pixels

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "picture_file_fuzz: %s\n", what.c_str());
    std::abort();
}

bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// The file of the input, as a path ReadHeader can open.
class InputFile {
public:
    InputFile(const uint8_t* data, size_t size) : fd_(memfd_create("picture", MFD_CLOEXEC)) {
        if (fd_ < 0) Fail("no memfd");
        for (size_t at = 0; at < size;) {
            const ssize_t put = write(fd_, data + at, size - at);
            if (put <= 0) Fail("cannot write the memfd");
            at += size_t(put);
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~InputFile() { close(fd_); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

void CheckLimit(const PictureHeader& header) {
    const std::string problem = SizeProblem(header);
    const unsigned __int128 bytes = static_cast<unsigned __int128>(uint32_t(header.width)) * uint32_t(header.height) *
                                    uint32_t(header.planes);
    if (problem.empty() != (bytes <= rp::maxImageBytes)) Fail("the size check and the product disagree");
    rp::JobHeader job{};
    job.width = uint32_t(header.width);
    job.height = uint32_t(header.height);
    job.planes = uint32_t(header.planes);
    if (problem.empty() != (rp::JobProblem(job) == nullptr))
        Fail("the size check passes what the server refuses, or the other way");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!StartImageLibrary("picture_file_fuzz")) Fail("cannot start libvips");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Completeness end = CompletenessOf(data, size);
    const InputFile file(data, size);
    PictureHeader header;
    std::string problem;
    const bool readable = ReadHeader(file.Path(), header, problem);
    if (end == Completeness::complete && !readable && StartsWith(problem, "is truncated"))
        Fail("a file whose end is there is refused as truncated: " + problem);
    if (!readable) return 0;
    if (header.width < 1 || header.height < 1 || header.planes < 1 || header.planes > 4)
        Fail("ReadHeader passed a header of " + std::to_string(header.width) + " x " + std::to_string(header.height) +
             " pixels and " + std::to_string(header.planes) + " planes");
    CheckLimit(header);

    if (end != Completeness::complete || uint64_t(header.width) * uint64_t(header.height) > largestDecode) return 0;
    int width = 0, height = 0, planes = 0;
    size_t arrived = 0;
    const PixelsTo to{[&](int w, int h, int p) {
                          width = w, height = h, planes = p;
                          return true;
                      },
                      [&](const uint8_t*, size_t bytes) {
                          arrived += bytes;
                          return true;
                      }};
    Metadata metadata;
    std::string notes, decodeProblem;
    const bool decoded = DecodePicture(file.Path(), to, metadata, notes, decodeProblem);
    if (!decoded && StartsWith(decodeProblem, "is truncated"))
        Fail("a file whose end is there decodes as truncated: " + decodeProblem);
    if (decoded && (width != header.width || height != header.height || planes != header.planes ||
                    arrived != size_t(width) * size_t(height) * size_t(planes)))
        Fail("the decoded picture is not the size its header gave");
    return 0;
}
