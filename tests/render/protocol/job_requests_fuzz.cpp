// libFuzzer target for the render server's reader of the front end's
// messages (render/protocol/JobRequests.h), built for the build machine
// from the header the Windows server includes. Each input is the bytes the
// front end wrote: requests, each job followed by its pixels and a verdict,
// read as the server reads them, the pixels skipped. The stream gives what
// it has and then reports a cut (or the end, before a first byte).
//
// The second opinion is a reading of the same bytes written here from the
// protocol's description (RenderProtocol.h), with the job's size checked
// in 128 bits: for every message it must agree on the kind, the header and
// where the next message starts. Every problem the server would send must
// be a FAIL text as it stands: one line within the bound.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/protocol/JobRequests.h"
#include "render/protocol/RenderProtocol.h"

namespace {

namespace rp = renderprotocol;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "job_requests_fuzz: %s\n", what);
    std::abort();
}

class Stream {
public:
    Stream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    rp::ReadResult Read(void* into, size_t bytes) {
        const size_t moved = bytes < size_ - at_ ? bytes : size_ - at_;
        if (moved > 0) std::memcpy(into, data_ + at_, moved);
        at_ += moved;
        return moved == bytes ? rp::ReadResult::complete
                              : moved == 0 ? rp::ReadResult::endOfFile : rp::ReadResult::truncated;
    }
    size_t Left() const { return size_ - at_; }
    void Skip(uint64_t bytes) { at_ += bytes; }
    size_t At() const { return at_; }

private:
    const uint8_t* data_;
    size_t size_, at_ = 0;
};

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The reading from the description of the request at `at`.
rp::Request::Kind ReferenceRequest(const uint8_t* data, size_t size, size_t& at) {
    if (size - at == 0) return rp::Request::end;
    if (size - at < 4) return rp::Request::broken;
    const uint32_t tag = Le32(data + at);
    at += 4;
    if (tag == rp::byeTag) return rp::Request::end;
    if (tag != rp::jobTag || size - at < sizeof(rp::JobHeader)) return rp::Request::broken;
    const uint32_t width = Le32(data + at), height = Le32(data + at + 4), planes = Le32(data + at + 8);
    at += sizeof(rp::JobHeader);
    const unsigned __int128 bytes = static_cast<unsigned __int128>(width) * height * planes;
    return planes >= 1 && planes <= 4 && width > 0 && height > 0 && bytes <= rp::maxImageBytes ? rp::Request::job
                                                                                              : rp::Request::broken;
}

// A job whose flags say its pattern is picked has PICK and 8 bytes of pick
// where another has KEEP; DROP is the same for both.
rp::Verdict::Kind ReferenceVerdict(const uint8_t* data, size_t size, size_t& at, bool picked, uint64_t& pick) {
    if (size - at < 4) return rp::Verdict::broken;
    const uint32_t tag = Le32(data + at);
    at += 4;
    if (tag == rp::dropTag) return rp::Verdict::drop;
    if (tag != (picked ? rp::pickTag : rp::keepTag)) return rp::Verdict::broken;
    if (!picked) return rp::Verdict::keep;
    if (size - at < 8) return rp::Verdict::broken;
    pick = uint64_t{Le32(data + at)} | uint64_t{Le32(data + at + 4)} << 32;
    at += 8;
    return rp::Verdict::keep;
}

void CheckProblem(const std::string& problem) {
    if (problem.empty() || problem != rp::FailText(problem)) Fail("a problem is not a FAIL text as it stands");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Stream stream(data, size);
    const auto read = [&stream](void* into, size_t bytes) { return stream.Read(into, bytes); };
    size_t at = 0;
    for (;;) {
        const rp::Request request = rp::ReadRequest(read);
        if (request.kind != ReferenceRequest(data, size, at)) Fail("a request's kind differs from the reference");
        if (request.kind == rp::Request::broken) {
            CheckProblem(request.problem);
            return 0;
        }
        if (request.kind == rp::Request::end) return 0;
        if (stream.At() != at) Fail("a request ends elsewhere than in the reference");
        if (std::memcmp(&request.header, data + at - sizeof request.header, sizeof request.header) != 0)
            Fail("a job's header differs from its bytes");
        if (rp::JobProblem(request.header) != nullptr) Fail("a job the server takes is malformed");
        // The pixels, skipped as the server skips a job it cannot hold.
        const uint64_t pixels = rp::ImageBytes(request.header.width, request.header.height, request.header.planes);
        if (pixels > stream.Left()) return 0;
        stream.Skip(pixels);
        at += pixels;
        const rp::Verdict verdict = rp::ReadVerdict(read, request.header);
        uint64_t pick = 0;
        const bool picked = (Le32(data + at - pixels - 8) & rp::pickedPatternFlag) != 0;  // the header's flags
        if (verdict.kind != ReferenceVerdict(data, size, at, picked, pick)) Fail("a verdict differs from the reference");
        if (verdict.kind == rp::Verdict::keep && verdict.pick != pick) Fail("a pick differs from its bytes");
        if (verdict.kind == rp::Verdict::broken) {
            CheckProblem(verdict.problem);
            return 0;
        }
        if (stream.At() != at) Fail("a verdict ends elsewhere than in the reference");
    }
}
