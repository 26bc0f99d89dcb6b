#include "render/frontend/command/SendAll.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "render/frontend/command/CommandLine.h"
#include "render/frontend/command/Job.h"
#include "render/frontend/command/JobSender.h"
#include "render/frontend/command/PatternPick.h"
#include "render/frontend/command/SpareStrips.h"
#include "render/frontend/picture/Picture.h"
#include "render/frontend/picture/ResultMetadata.h"
#include "render/frontend/report/Trace.h"
#include "render/protocol/RenderProtocol.h"

namespace frontend {

namespace rp = renderprotocol;

// Results done before an earlier picture's wait for it, each a file held
// open: a lane takes no job this far past the first not yet written.
constexpr size_t resultsHeldAtMost = 64;

void SendAll(BatchState& batch, ServerConversation& server, LaneHandOff& handOff) {
    const CommandLine& line = batch.line;
    bool linkUp = true;
    SpareStrips spare;  // outlives every job's sender
    size_t position = 0;
    for (size_t taken = 0;; ++taken) {
        // Only then is the next job taken: a server that goes down meanwhile
        // holds at most the two before it.
        if (taken >= 2) handOff.WaitForFinished(taken - 1);
        if (!linkUp || handOff.Down() || !batch.dispenser.Take(position)) break;
        batch.order.WaitForRoom(position, resultsHeldAtMost);
        const Job& job = batch.jobs[position];
        SentJob sent;
        sent.job = &job;
        sent.position = position;
        Trace("decoding", job.index);
        JobSender sender(server, spare);
        std::string decodeProblem;
        std::unique_ptr<PatternPick> pick;  // with --seed
        PixelsTo to;
        to.begin = [&](int width, int height, int planes) {
            // The limit was checked from the header before anything started;
            // a decoder that delivers another size than its header said is
            // caught here, before the server would refuse the job and end.
            if (width != job.header.width || height != job.header.height || planes != job.header.planes) {
                decodeProblem = "decoded to another size than its header says";
                return false;
            }
            const rp::JobHeader header = JobHeaderFor(line, job.index, width, height, planes);
            if (header.flags & rp::pickedPatternFlag)
                pick = std::make_unique<PatternPick>(uint64_t(line.seed), header.width, header.height, header.planes);
            sender.Begin(header);
            return true;
        };
        to.rows = [&sender, &pick](const uint8_t* rows, size_t bytes) {
            if (pick) pick->Add(rows, bytes);
            return sender.Rows(rows, bytes);
        };
        const bool decoded = DecodePicture(job.file, to, sent.metadata, sent.notes, decodeProblem) &&
                             decodeProblem.empty();
        if (line.strip) sent.metadata = StrippedMetadata(sent.metadata);
        Trace("decoded", job.index);
        sent.sent = sender.End(decoded, pick ? pick->Pick() : 0);
        sent.withdrawn = sent.sent && !sender.Kept();
        sent.problem = decodeProblem.empty() ? sender.Problem() : decodeProblem;
        linkUp = sender.LinkUp();
        sent.linkDown = !sent.sent && !linkUp && decodeProblem.empty();
        if (sent.sent) Trace("sent", job.index);
        handOff.HandOver(std::move(sent));
    }
    handOff.HandOver(SentJob{});
    if (linkUp) server.SendBye();
}

}  // namespace frontend
