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
// - And the other way: a PNG, JPEG or WebP that decodes whole, cut short,
//   is never called whole unless it still decodes whole as the front end
//   decodes it (what was cut off lay past the picture's structure).
// - The size check must agree with the server's own (JobProblem) and with
//   the product of width, height and planes in 128 bits; and it is taken
//   to its exact limit: a PNG's IHDR is given, as the input's bytes
//   choose, a width and the height at which its pixels reach the limit,
//   one row short of it or one row past it.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <vips/vips8>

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

uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

const uint8_t pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsPng(const uint8_t* data, size_t size) { return size >= 33 && std::memcmp(data, pngSignature, 8) == 0; }

// Decodes the file as the front end does, its rows going nowhere; false
// when the decode fails.
bool DecodesWhole(const std::string& path) {
    const PixelsTo to{[](int, int, int) { return true; }, [](const uint8_t*, size_t) { return true; }};
    Metadata metadata;
    std::string notes, problem;
    return DecodePicture(path, to, metadata, notes, problem);
}

// The other way: a file that decodes whole, cut short (a byte short, at its
// middle and at a point the input chooses), is never called whole unless it still decodes whole (what was
// cut off lay past the picture's structure, such as bytes after a JPEG's
// EOI).
void CheckCutIsNotWhole(const uint8_t* data, size_t size) {
    // A TIFF's check reads where its strips lie, and libtiff may decode
    // others than its StripByteCounts say (a "bogus" count it recomputes
    // from the picture's size): only the formats whose structure itself
    // ends are held to this.
    const bool structureEnds = IsPng(data, size) || (size >= 3 && data[0] == 0xFF && data[1] == 0xD8) ||
                               (size >= 12 && std::memcmp(data, "RIFF", 4) == 0);
    if (size < 2 || !structureEnds) return;
    const size_t chosen = 1 + (size_t(data[size - 1]) * 7919 + size) % (size - 1);
    for (const size_t cut : {size - 1, size / 2, chosen}) {
        if (CompletenessOf(data, cut) != Completeness::complete) continue;
        const InputFile prefix(data, cut);
        if (!DecodesWhole(prefix.Path()))
            Fail("a whole file cut to " + std::to_string(cut) + " of its " + std::to_string(size) +
                 " bytes is called whole, but does not decode whole");
    }
}

void PutBig32(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v); }

// The PNG with IHDR's width and height set for `planes` planes at the
// server's limit, as the input's bytes choose: a width, and the
// height that reaches the limit, a row below or a row past it.
void CheckAtTheLimit(const uint8_t* data, size_t size, int planes) {
    if (!IsPng(data, size) || Big32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) return;
    uint32_t choice = 2166136261u;  // FNV-1a of the whole input: each input its own
    for (size_t i = 0; i < size; ++i) choice = (choice ^ data[i]) * 16777619u;
    const uint64_t width = 1 + choice % 40000;
    const uint64_t rows = rp::maxImageBytes / (width * uint64_t(planes));
    const uint64_t height = rows + (choice % 3) - 1;
    if (height < 1) return;
    std::vector<uint8_t> png(data, data + size);
    PutBig32(&png[16], uint32_t(width));
    PutBig32(&png[20], uint32_t(height));
    PutBig32(&png[29], uint32_t(crc32(0, &png[12], 17)));
    const InputFile file(png.data(), png.size());
    PictureHeader header;
    std::string problem;
    if (!ReadHeader(file.Path(), header, problem)) {
        if (problem.find("too large") != std::string::npos && width * height * uint64_t(planes) <= rp::maxImageBytes)
            Fail("a picture within the limit is refused as too large: " + problem);
        return;
    }
    if (uint64_t(header.width) != width || uint64_t(header.height) != height) return;  // libvips read another header
    CheckLimit(header);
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
    CheckAtTheLimit(data, size, header.planes);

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
    if (decoded) CheckCutIsNotWhole(data, size);
    return 0;
}
