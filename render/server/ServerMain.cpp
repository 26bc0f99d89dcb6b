// ombrel_render_server: the render command's Windows side. It plays the
// editor for the command's front end, which starts it once per command and
// speaks the protocol of RenderProtocol.h over its standard input and output
// (its readers and writers: JobRequests.h, ServerMessages.h):
// HELO once the plug-in is found, then one DONE or FAIL for every JOB_, until
// BYE_ or the end of the input.
//   ombrel_render_server          the protocol
//   ombrel_render_server --largest BYTES
//                                 the protocol, for pictures of at most BYTES
//                                 (width x height x planes) each
//   ombrel_render_server --about  shows the plug-in's about box and exits
// Standard error is for people: the front end shows it when the server fails.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "testhost/PluginDiscovery.h"
#include "testhost/StandInHost.h"
#include "render/server/PipeStream.h"
#include "render/server/PixelArrival.h"
#include "render/server/RenderJob.h"
#include "render/server/ServerTrace.h"
#include "render/protocol/JobRequests.h"
#include "render/protocol/RenderProtocol.h"
#include "render/protocol/ServerMessages.h"

namespace rp = renderprotocol;

namespace {

struct Channel {
    HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;

    bool Write(const void* from, size_t bytes) const { return render::WriteAll(out, from, bytes); }
    rp::ReadResult Read(void* into, size_t bytes) const { return render::ReadExactly(in, into, bytes); }
    bool SendFail(int32_t resultCode, const std::string& problem) const {
        return rp::WriteFail([this](const void* from, size_t bytes) { return Write(from, bytes); }, resultCode,
                             problem);
    }
};

// The protocol owns standard output. Anything else in the process that
// writes there (the C runtime's stdout, a library's console output) is sent
// to NUL, so it can never land in the middle of a message.
HANDLE TakeStandardOutput() {
    HANDLE mine = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_OUTPUT_HANDLE), GetCurrentProcess(), &mine, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return INVALID_HANDLE_VALUE;
    std::fflush(stdout);
    if (!std::freopen("NUL", "w", stdout)) return INVALID_HANDLE_VALUE;
    HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    SetStdHandle(STD_OUTPUT_HANDLE, nul);
    return mine;
}

int Serve(Channel& channel, bool smallPictures) {
    std::string problem;
    render::TraceStage("starting");
    // The plug-in must be found through its property list, and load, before
    // the server says it is ready.
    if (!render::WarmUpProcess(&problem, !smallPictures)) {
        channel.SendFail(0, "the plug-in cannot be used: " + problem);
        return 1;
    }
    const auto write = [&channel](const void* from, size_t bytes) { return channel.Write(from, bytes); };
    if (!rp::WriteHello(write)) return 1;
    render::TraceStage("greeted");

    const auto read = [&channel](void* into, size_t bytes) { return channel.Read(into, bytes); };
    // The last picture's memory: a batch's pictures are mostly of one size,
    // and a fresh block of a picture's size costs a page fault per page.
    std::vector<uint8_t> kept;
    for (int jobNumber = 1;; ++jobNumber) {
        const rp::Request request = rp::ReadRequest(read);
        if (request.kind == rp::Request::end) return 0;
        if (request.kind == rp::Request::broken) {
            channel.SendFail(0, request.problem);
            return 1;
        }
        const rp::JobHeader& job = request.header;
        render::TraceJob(jobNumber);
        render::RenderJob renderJob(job);
        const bool picked = (job.flags & rp::pickedPatternFlag) != 0;
        if (!picked) renderJob.ReachPattern();
        const bool held = renderJob.HoldPicture(std::move(kept));
        // The pixels arrive on a thread of their own while the plug-in's
        // dialogs are answered; its request for them waits for the rest.
        render::PixelArrival arrival(channel.in, held ? renderJob.Pixels() : nullptr, job);
        // A person is shown the dialog only for a picture that came whole;
        // a picked pattern is known only once its pixels are in.
        if (job.flags & rp::personAnswersFlag) arrival.Wait();
        if (picked) {
            renderJob.PrepareForPick();
            if (arrival.Wait().Usable()) renderJob.ReachPicked(arrival.Wait().verdict.pick);
        }
        render::JobOutcome outcome;
        if (held && (!picked || arrival.Wait().Usable()))
            outcome = renderJob.Render([&arrival] { return arrival.Wait().Usable(); });
        const render::Arrived& arrived = arrival.Wait();
        if (arrived.pixels != render::ReadResult::complete) {
            channel.SendFail(0, "the job's pixels broke off");
            return 1;
        }
        if (arrived.verdict.kind == rp::Verdict::broken) {
            channel.SendFail(0, arrived.verdict.problem);
            return 1;
        }
        if (arrived.verdict.kind == rp::Verdict::drop) {
            if (!channel.SendFail(0, "the front end withdrew the picture")) return 1;
            kept = renderJob.GiveBackPicture();
            continue;
        }
        if (!held) {
            if (!channel.SendFail(0, "there was not enough memory to hold the picture, " + rp::JobDescription(job)))
                return 1;
            continue;
        }

        const bool sent = outcome.done ? rp::WriteDone(write, outcome.header, renderJob.Pixels())
                                       : channel.SendFail(outcome.resultCode, outcome.message);
        if (!sent) return 1;  // the front end is gone
        if (outcome.done && (job.flags & rp::dropsWantedFlag) != 0) {
            const auto sendDrops = [&write](const rp::DropRecord* drops, size_t count) {
                return rp::WriteDrops(write, drops, count);
            };
            if (!renderJob.ForEachCoveringDrop(outcome, sendDrops) || !sendDrops(nullptr, 0)) return 1;
        }
        kept = renderJob.GiveBackPicture();
    }
}

int ShowAbout() {
    testhost::StandInHost host;
    std::string problem;
    if (!testhost::LoadAsHostDoes(host, "RGBMode", &problem)) {
        std::fprintf(stderr, "ombrel_render_server: the plug-in cannot be used: %s\n", problem.c_str());
        return 1;
    }
    host.access.moduleHandlesCode = 0;  // the host names the plug-in's module: the about box can be shown
    host.Call(0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stderr), _O_BINARY);  // lines for a Linux terminal: no CR
    if (argc == 2 && std::strcmp(argv[1], rp::aboutArgument) == 0) return ShowAbout();
    char* end = nullptr;
    const bool largestGiven = argc == 3 && std::strcmp(argv[1], rp::largestArgument) == 0;
    const unsigned long long largest = largestGiven ? std::strtoull(argv[2], &end, 10) : 0;
    if ((argc != 1 && !largestGiven) || (largestGiven && (end == argv[2] || *end))) {
        std::fprintf(stderr, "usage: ombrel_render_server [%s | %s BYTES]\n", rp::aboutArgument, rp::largestArgument);
        return 2;
    }
    Channel channel;
    channel.in = GetStdHandle(STD_INPUT_HANDLE);
    channel.out = TakeStandardOutput();
    if (channel.out == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "ombrel_render_server: no standard output to answer on\n");
        return 1;
    }
    try {
        return Serve(channel, largestGiven && largest <= rp::warmUpAboveBytes);
    } catch (const std::bad_alloc&) {
        channel.SendFail(0, "the render server ran out of memory");
    } catch (...) {
        channel.SendFail(0, "the render server failed");
    }
    return 1;
}
