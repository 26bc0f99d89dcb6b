#include "render/frontend/command/Batch.h"

#include <mutex>
#include <string>
#include <thread>

#include "render/frontend/command/BatchState.h"
#include "render/frontend/command/LaneHandOff.h"
#include "render/frontend/command/ReceiveResult.h"
#include "render/frontend/command/SendAll.h"
#include "render/frontend/command/ServerConversation.h"
#include "render/frontend/picture/ArrivingPixels.h"

namespace frontend {

namespace {

// One server's lane, on the receiving thread (LaneHandOff.h says which of
// its threads owns what).
void RunLane(BatchState& batch, ServerLink& link) {
    ServerConversation server(link);
    LaneHandOff handOff;
    ArrivingPixels result;  // each result in turn, in the memory of the one before
    std::thread sending([&] { SendAll(batch, server, handOff); });

    bool linkUp = server.Greet();
    std::string whyNot = server.WhyNot();
    if (!linkUp) {
        handOff.GoDown();
        batch.SayOnce(whyNot);
    }

    for (;; handOff.Finished()) {
        const SentJob sent = handOff.Next();
        if (!sent.job) break;
        if (!sent.sent) {
            // When the receiving side knows why the link went down (it may
            // have stopped the server itself), that is the reason, whatever
            // the sending side saw of it.
            batch.Failed(sent.position, !linkUp && sent.linkDown ? "not rendered: " + whyNot : sent.problem);
            continue;
        }
        if (!linkUp) {
            batch.Failed(sent.position, "not rendered: " + whyNot);
            continue;
        }
        if (!ReceiveResult(sent, server, batch, result, linkUp) && !linkUp) {
            // A server that broke the exchange may still be reading: the
            // sending side must not wait for it, nor take more jobs for it.
            // Stopped here, its stop is not why the pictures after this one
            // go unrendered.
            handOff.GoDown();
            const bool stoppedHere = server.Running();
            server.Stop();
            whyNot = stoppedHere
                         ? "the render server was stopped after its answer for " + sent.job->input + " went wrong"
                         : server.WhyStopped();
        }
    }
    sending.join();
    if (!linkUp) batch.WentDown(whyNot);
}

}  // namespace

std::string RenderJobs(const std::vector<Job>& jobs, const CommandLine& line, const std::vector<ServerLink*>& servers,
                       Report& report) {
    BatchState batch(jobs, line, report, servers.size());
    for (size_t position = 0; position < jobs.size(); ++position) {
        const Job& job = jobs[position];
        if (job.target.kept)
            batch.order.Say(position, [&report, &job] { report.Kept(job.index, job.input, job.target.path); });
        else if (!job.refused.empty())
            batch.Failed(position, job.refused);
    }
    std::vector<std::thread> lanes;
    for (ServerLink* server : servers) lanes.emplace_back([&batch, server] { RunLane(batch, *server); });
    for (std::thread& lane : lanes) lane.join();
    // The jobs no lane took: every server went down before their turn.
    for (const size_t position : batch.dispenser.Untaken()) batch.Failed(position, "not rendered: " + batch.lastWhyNot);
    std::lock_guard<std::mutex> hold(batch.lock);
    return batch.endCause;
}

}  // namespace frontend
