#include "render/frontend/command/ReceiveResult.h"

#include <cstdint>
#include <memory>
#include <string>

#include "render/frontend/command/CommandLine.h"
#include "render/frontend/command/CommitInTurn.h"
#include "render/frontend/command/FolderGone.h"
#include "render/frontend/command/Job.h"
#include "render/frontend/command/PictureReceipt.h"
#include "render/frontend/picture/DropMask.h"
#include "render/frontend/report/NoteIfSlow.h"
#include "render/frontend/report/Report.h"
#include "render/frontend/report/ShownName.h"
#include "render/frontend/report/Trace.h"
#include "render/protocol/RenderProtocol.h"

namespace frontend {

namespace rp = renderprotocol;

namespace {

// How long an answer at a pattern past the first may be in coming before
// the command says why.
constexpr int farPatternNoteMilliseconds = 3000;

rp::ServerAnswer AwaitAnswer(const Job& job, const CommandLine& line, ServerConversation& server) {
    // A far pattern takes the plug-in's runs before it (seconds, up to
    // minutes): should the answer be long in coming, the wait is said.
    const uint32_t pattern = PatternOf(line, job.index);
    auto reaching = pattern > 1 ? std::make_unique<NoteIfSlow>(
                                      "rendering " + ShownName(job.input) + " at pattern " + std::to_string(pattern) +
                                          ": the drops of the " + std::to_string(pattern - 1) +
                                          " applications before it are drawn first",
                                      farPatternNoteMilliseconds)
                                : nullptr;
    return server.ReadAnswer(uint32_t(job.header.width), uint32_t(job.header.height), uint32_t(job.header.planes));
}

}  // namespace

bool ReceiveResult(const SentJob& sent, ServerConversation& server, BatchState& batch, ArrivingPixels& pixels,
                   bool& linkUp) {
    const Job& job = *sent.job;
    const CommandLine& line = batch.line;
    const auto failed = [&](const std::string& cause) {
        batch.Failed(sent.position, cause);
        return false;
    };
    const rp::ServerAnswer answer = AwaitAnswer(job, line, server);
    if (answer.kind == rp::ServerAnswer::failed) return failed(sent.withdrawn ? sent.problem : answer.text);
    if (answer.kind != rp::ServerAnswer::done || sent.withdrawn) {
        linkUp = false;
        return failed(answer.kind == rp::ServerAnswer::otherSize && !sent.withdrawn
                          ? "the render server answered with a picture of another size"
                          : server.WhyStopped());
    }
    const rp::DoneHeader& done = answer.header;
    Trace("result coming", job.index);
    if (!pixels.Allocate(int(done.width), int(done.height), int(done.planes))) {
        // The rest of the stream cannot be skipped without reading it.
        linkUp = false;
        return failed("no memory for the result (" + Megabytes(pixels.Bytes()) + ")");
    }
    DropMask mask;
    if (line.mask && !mask.Allocate(done.width, done.height)) {
        linkUp = false;
        return failed("no memory for the mask (" + Megabytes(uint64_t{done.width} * done.height) + ")");
    }
    PictureReceipt receipt(sent, batch, pixels, mask);
    if (!receipt.Receive(server)) {
        linkUp = false;
        return failed(server.WhyStopped());
    }
    if (!receipt.WriteWhole()) {
        // What they wrote goes before the pictures after them are put in place.
        receipt.LetGo();
        if (FolderGone(job.target)) batch.EndForGoneFolder(job);
        return failed(receipt.WriteProblem());
    }
    std::string cause;
    if (!receipt.FitsHalfThere(cause)) return failed(cause);
    const std::string said = receipt.Line(done);
    // Put in place with its line, in its turn.
    Trace("result ready", job.index);
    CommitInTurn(batch, job, sent.position, receipt.Result(), receipt.Mask(), said);
    return true;
}

}  // namespace frontend
