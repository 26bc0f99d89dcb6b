// A stand-in for the render server's Wine run, speaking the server's side of
// the protocol on stdin and stdout with the protocol's own readers and
// writers (render/protocol/), so that the front end's handling of a server
// that goes wrong after it started can be pinned without Wine. FAKE_SERVER
// says how it goes wrong:
//
//   echo            greets, answers every job with its own pixels, exits 0
//   fail-greeting   sends FAIL instead of HELO, exits 1
//   exit-silently   says something on stderr and exits 3 before greeting
//   other-size      greets, answers the first job with a picture one pixel wider,
//                   then waits to be stopped
//   fail-code       greets, answers each job with FAIL and the plug-in's -108
//   exit-after-all  like echo, but exits 5 once every job is answered
//   slow            like echo, but answers each job 3.5 s after its pixels
//   one-dies        like echo, but the first fake of the command whose second
//                   job comes (the one to make the folder FAKE_SERVER_MARK then)
//                   exits 9 there
//   exit-reading    greets, reads half of the first job's pixels, says so on stderr and exits 3
//   exit-answering  greets, answers the first job with DONE and half its pixels, says so and exits 4
//   killed          greets, and dies of a signal (SIGUSR1) when its first job comes
//
// An answer to a job that wants its drops (--mask) is followed by small drops
// scattered over the whole picture, the same for each picture of one size,
// so that its mask takes room on a disk as a real one does.
//
// A job the front end withdraws (DROP after its pixels) is answered with FAIL
// in every mode; FAKE_SERVER_VERDICTS, when set, names a file that gets the tag
// after each job's pixels, one a line, and FAKE_SERVER_JOBS one that gets each
// job's amount, size and pattern as the front end sent them.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/protocol/JobRequests.h"
#include "render/protocol/RenderProtocol.h"
#include "render/protocol/ServerMessages.h"

namespace {

namespace rp = renderprotocol;

rp::ReadResult Read(void* into, size_t bytes) {
    auto* at = static_cast<char*>(into);
    size_t got = 0;
    while (got < bytes) {
        const ssize_t n = read(0, at + got, bytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return rp::ReadResult::failed;
        if (n == 0) return got == 0 ? rp::ReadResult::endOfFile : rp::ReadResult::truncated;
        got += size_t(n);
    }
    return rp::ReadResult::complete;
}

bool Write(const void* from, size_t bytes) {
    const auto* at = static_cast<const char*>(from);
    while (bytes > 0) {
        const ssize_t n = write(1, at, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        bytes -= size_t(n);
    }
    return true;
}

[[noreturn]] void LastWord(const char* text, int status) {
    std::fprintf(stderr, "fake server: %s\n", text);
    std::exit(status);
}

void Done(const rp::JobHeader& job, int32_t amount, int32_t size, const std::vector<uint8_t>& pixels) {
    rp::DoneHeader done{};
    done.width = job.width;
    done.height = job.height;
    done.planes = job.planes;
    done.amount = amount;
    done.size = size;
    done.pattern = 1;
    done.startMilliseconds = 12.5;
    done.renderMilliseconds = 10.0;
    rp::WriteMessage(Write, rp::doneTag, done);
    Write(pixels.data(), pixels.size());
}

void Drops(const rp::JobHeader& job) {
    std::vector<rp::DropRecord> drops;
    uint32_t state = job.width * 2654435761u + job.height;
    for (uint64_t i = 0; i < uint64_t(job.width) * job.height / 40; ++i) {
        state = state * 1664525u + 1013904223u;
        drops.push_back(
            {int32_t((state >> 8) % job.width), int32_t((state >> 20) % job.height), int32_t(1 + (state & 1))});
    }
    for (size_t at = 0; at < drops.size(); at += rp::dropsPerMessage)
        rp::WriteDrops(Write, drops.data() + at, std::min<size_t>(rp::dropsPerMessage, drops.size() - at));
    rp::WriteDrops(Write, nullptr, 0);
}

}  // namespace

int main() {
    const char* const modeSet = std::getenv("FAKE_SERVER");
    const std::string mode = modeSet ? modeSet : "echo";
    if (mode == "fail-greeting") {
        rp::WriteFail(Write, 0, "the plug-in cannot be used: no plug-in here");
        return 1;
    }
    if (mode == "exit-silently") LastWord("gave up before greeting", 3);
    const char* const mark = std::getenv("FAKE_SERVER_MARK");
    const char* const verdicts = std::getenv("FAKE_SERVER_VERDICTS");
    const char* const jobs = std::getenv("FAKE_SERVER_JOBS");

    rp::WriteHello(Write);
    for (int answered = 0;;) {
        const rp::Request request = rp::ReadRequest(Read);
        if (request.kind == rp::Request::end) break;
        if (request.kind == rp::Request::broken) return 1;
        rp::JobHeader job = request.header;
        if (jobs)
            if (FILE* log = std::fopen(jobs, "a")) {
                std::fprintf(log, "amount %d size %d pattern %d\n", int(job.amount), int(job.size), int(job.pattern));
                std::fclose(log);
            }
        if (mode == "killed") kill(getpid(), SIGUSR1);
        // Decided when the second job comes, not at the start: which fake
        // starts first says nothing of which gets two jobs.
        if (mode == "one-dies" && answered == 1 && mark && mkdir(mark, 0777) == 0)
            LastWord("died at its second job", 9);
        std::vector<uint8_t> pixels(size_t(rp::ImageBytes(job.width, job.height, job.planes)));
        if (mode == "exit-reading") {
            Read(pixels.data(), pixels.size() / 2);
            LastWord("gone while reading", 3);
        }
        if (Read(pixels.data(), pixels.size()) != rp::ReadResult::complete) return 1;
        const rp::Verdict verdict = rp::ReadVerdict(Read, job);
        if (verdict.kind == rp::Verdict::broken) return 1;
        if (verdicts)
            if (FILE* log = std::fopen(verdicts, "a")) {
                std::fputs(verdict.kind == rp::Verdict::drop          ? "DROP\n"
                           : job.flags & rp::pickedPatternFlag ? "PICK\n"
                                                               : "KEEP\n",
                           log);
                std::fclose(log);
            }
        if (verdict.kind == rp::Verdict::drop) {
            rp::WriteFail(Write, 0, "the front end withdrew the picture");
            continue;
        }
        if (mode == "exit-answering") {
            pixels.resize(pixels.size() / 2);
            Done(job, 40, 20, pixels);
            LastWord("gone while answering", 4);
        }
        ++answered;
        if (mode == "fail-code") {
            rp::WriteFail(Write, -108, "the plug-in's Start call ran out of memory");
            continue;
        }
        if (mode == "other-size") {
            // One wrong answer, then it stays (as a broken server may) until
            // the front end stops it: its own exit is no part of the case.
            job.width += 1;
            Done(job, 40, 20, std::vector<uint8_t>(size_t(rp::ImageBytes(job.width, job.height, job.planes))));
            sleep(60);
            return 0;
        }
        if (mode == "slow") usleep(3500000);
        Done(job, job.amount ? job.amount : 40, job.size ? job.size : 20, pixels);
        if (job.flags & rp::dropsWantedFlag) Drops(job);
    }
    return mode == "exit-after-all" ? 5 : 0;
}
