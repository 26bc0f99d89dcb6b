#pragma once
// What the front end says to the render server: each job (its header, its
// pixels, then the verdict KEEP or DROP) and the end of the exchange. The
// front end's writers and the server's readers, on any stream of bytes and
// in standard C++ only, so that the build machine fuzzes the very code the
// Windows server runs; the server reads the pixels themselves into the job.
#include <cstddef>
#include <cstdint>
#include <string>

#include "render/protocol/RenderProtocol.h"

namespace renderprotocol {

// `write(const void* from, size_t bytes)` moves exactly `bytes` or returns
// false. A job's pixels go between its header and its verdict, as many as
// the header says.
template <class Write>
bool WriteJobHeader(Write&& write, const JobHeader& header) {
    return WriteMessage(write, jobTag, header);
}

// Zeros in place of `bytes` pixels that could not be decoded: the server
// reads every byte the header promised before the verdict.
template <class Write>
bool WriteMissingPixels(Write&& write, uint64_t bytes) {
    static const uint8_t zeros[1 << 20] = {};
    for (uint64_t part; bytes > 0; bytes -= part) {
        part = bytes < sizeof zeros ? bytes : sizeof zeros;
        if (!write(static_cast<const void*>(zeros), size_t(part))) return false;
    }
    return true;
}

// After the pixels of `job`: render them (KEEP, or for a job whose pattern
// is picked PICK with `pick`) when `whole`, else answer FAIL without
// rendering (DROP).
template <class Write>
bool WriteVerdict(Write&& write, const JobHeader& job, bool whole, uint64_t pick) {
    if (!whole) return WriteTag(write, dropTag);
    if (!(job.flags & pickedPatternFlag)) return WriteTag(write, keepTag);
    return WriteMessage(write, pickTag, PickHeader{pick});
}

template <class Write>
bool WriteBye(Write&& write) {
    return WriteTag(write, byeTag);
}

// What one read of the stream gave.
enum class ReadResult {
    complete,   // every byte asked for arrived
    endOfFile,  // the writer closed before the first byte
    truncated,  // the writer closed partway
    failed,     // the stream reported an error
};

// A job's size in words, for the server's messages.
inline std::string JobDescription(const JobHeader& job) {
    return std::to_string(job.width) + " x " + std::to_string(job.height) + " pixels with " +
           std::to_string(job.planes) + " plane" + (job.planes == 1 ? "" : "s");
}

struct Request {
    enum Kind {
        job,     // `header` is a well-formed job; its pixels come next
        end,     // BYE_ or the end of the stream: the server ends with status 0
        broken,  // the server answers FAIL with `problem` and exits non-zero
    } kind = broken;
    JobHeader header{};
    std::string problem;
};

// `read(void* into, size_t bytes)` moves exactly `bytes` or says why not.
template <class Read>
Request ReadRequest(Read&& read) {
    Request request;
    uint32_t tag = 0;
    const ReadResult tagRead = read(&tag, sizeof tag);
    if (tagRead == ReadResult::endOfFile || (tagRead == ReadResult::complete && tag == byeTag)) {
        request.kind = Request::end;
        return request;
    }
    if (tagRead != ReadResult::complete) {
        request.problem = "the front end's message broke off";
        return request;
    }
    if (tag != jobTag) {
        request.problem = "an unknown message arrived where a job was expected";
        return request;
    }
    if (read(&request.header, sizeof request.header) != ReadResult::complete) {
        request.problem = "the job's header broke off";
        return request;
    }
    if (const char* malformed = JobProblem(request.header)) {
        request.problem = std::string(malformed) + ": " + JobDescription(request.header) + " (at most " +
                          std::to_string(maxImageBytes) + " bytes)";
        return request;
    }
    request.kind = Request::job;
    return request;
}

struct Verdict {
    enum Kind {
        keep,    // render the job (at the pattern `pick` selects, for a picked job)
        drop,    // answer FAIL without rendering and wait for the next job
        broken,  // answer FAIL with `problem` and exit non-zero
    } kind = broken;
    uint64_t pick = 0;
    std::string problem;
};

// The tag after the pixels of `job`: KEEP or DROP, or for a job whose
// pattern is picked (pickedPatternFlag) PICK with its header or DROP.
template <class Read>
Verdict ReadVerdict(Read&& read, const JobHeader& job) {
    Verdict verdict;
    const bool picked = (job.flags & pickedPatternFlag) != 0;
    uint32_t tag = 0;
    if (read(&tag, sizeof tag) != ReadResult::complete) {
        verdict.problem = "the job broke off after its pixels";
    } else if (tag == dropTag) {
        verdict.kind = Verdict::drop;
    } else if (tag == (picked ? pickTag : keepTag)) {
        PickHeader header{};
        if (picked && read(&header, sizeof header) != ReadResult::complete) {
            verdict.problem = "the job's PICK broke off";
        } else {
            verdict.kind = Verdict::keep;
            verdict.pick = header.pick;
        }
    } else {
        verdict.problem = picked ? "an unknown message arrived where PICK or DROP was expected"
                                 : "an unknown message arrived where KEEP or DROP was expected";
    }
    return verdict;
}

}  // namespace renderprotocol
