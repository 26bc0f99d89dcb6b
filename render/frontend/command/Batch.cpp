#include "render/frontend/command/Batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "render/frontend/picture/DropMask.h"
#include "render/frontend/command/InOrder.h"
#include "render/frontend/command/JobSender.h"
#include "render/frontend/command/Paths.h"
#include "render/frontend/command/PatternPick.h"
#include "render/frontend/command/ServerConversation.h"
#include "render/frontend/command/TempFiles.h"
#include "render/frontend/picture/ArrivingPixels.h"
#include "render/frontend/picture/LibraryTurns.h"
#include "render/frontend/picture/Picture.h"
#include "render/frontend/picture/PictureWriting.h"
#include "render/frontend/picture/ResultMetadata.h"
#include "render/frontend/report/PictureLine.h"
#include "render/frontend/report/NoteIfSlow.h"
#include "render/frontend/report/ShownName.h"
#include "render/frontend/report/Trace.h"
#include "render/protocol/RenderProtocol.h"

// A lane is one server's share of the batch, on two threads of its own:
//   - the sending thread takes each job, decodes it and hands its rows to a
//     JobSender, whose writing thread writes them to the server as they
//     come; it then hands the job over to the receiving thread;
//   - the receiving thread (the lane's own) reads the server's greeting and
//     each answer, and writes each result while a thread of its own reads
//     the result's pixels from the pipe.
// What passes between the two is the greeting (ServerConversation), the
// jobs handed over and the count of jobs finished (LaneHandOff). The
// server's pipes are written only from the sending side and read only from
// the receiving side.

namespace frontend {

namespace rp = renderprotocol;

namespace {

// A job as the sending thread hands it over; one without a job ends the
// lane's jobs.
struct SentJob {
    const Job* job = nullptr;
    size_t position = 0;      // among the jobs
    bool sent = false;        // the server has it, and answers it
    bool withdrawn = false;   // sent, but its file failed partway: the answer is a FAIL
    std::string problem;      // why not, or why withdrawn
    bool linkDown = false;    // not sent because the link was down, not for the picture's own sake
    Metadata metadata;
    std::string notes;
};

// The jobs the sending thread hands to the receiving one, in order, and
// what the receiving thread says back: how many it has finished and whether
// the server went down. The sending side decodes a picture only once the
// result two before it is written: the front end then holds one decoded
// picture and one result at most while the server renders, and never both
// while it holds its two copies of a picture.
class LaneHandOff {
public:
    // The sending thread's.
    void HandOver(SentJob sent) {
        std::lock_guard<std::mutex> hold(lock_);
        sent_.push_back(std::move(sent));
        changed_.notify_all();
    }
    void WaitForFinished(size_t count) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return finished_ >= count; });
    }
    bool Down() {
        std::lock_guard<std::mutex> hold(lock_);
        return down_;
    }

    // The receiving thread's.
    SentJob Next() {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return !sent_.empty(); });
        SentJob sent = std::move(sent_.front());
        sent_.pop_front();
        return sent;
    }
    void Finished() {
        std::lock_guard<std::mutex> hold(lock_);
        ++finished_;
        changed_.notify_all();
    }
    // The sending side must not wait for the server, nor take more jobs for it.
    void GoDown() {
        std::lock_guard<std::mutex> hold(lock_);
        down_ = true;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<SentJob> sent_;
    size_t finished_ = 0;
    bool down_ = false;
};

// Results done before an earlier picture's wait for it, each a file held
// open: a lane takes no job this far past the first not yet written.
constexpr size_t resultsHeldAtMost = 64;

// Whether a job is rendered: not refused before any work, nor kept.
bool Rendered(const Job& job) { return job.refused.empty() && !job.target.kept; }

// Hands the jobs out, in order, to the lanes that ask for one; a job not
// rendered is no lane's.
class Dispenser {
public:
    explicit Dispenser(const std::vector<Job>& jobs) : jobs_(jobs) {}
    bool Take(size_t& position) {
        std::lock_guard<std::mutex> hold(lock_);
        while (next_ < jobs_.size() && !Rendered(jobs_[next_])) ++next_;
        if (closed_ || next_ == jobs_.size()) return false;
        position = next_++;
        return true;
    }
    // No lane takes another job.
    void Close() {
        std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
    }
    // The jobs no lane took.
    std::vector<size_t> Untaken() {
        std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
        std::vector<size_t> left;
        for (; next_ < jobs_.size(); ++next_)
            if (Rendered(jobs_[next_])) left.push_back(next_);
        return left;
    }

private:
    const std::vector<Job>& jobs_;
    std::mutex lock_;
    size_t next_ = 0;
    bool closed_ = false;
};

bool FolderGone(const std::string& file) {
    struct stat st;
    return stat(FolderOf(file).c_str(), &st) != 0 ? errno == ENOENT || errno == ENOTDIR : !S_ISDIR(st.st_mode);
}

// What the lanes share: the jobs, the order they are said in, what was said
// of the command as a whole (once, however many servers say it), and the
// results that wait for their turn.
struct BatchState {
    const std::vector<Job>& jobs;
    const CommandLine& line;
    Report& report;
    Dispenser dispenser;
    std::mutex lock;
    std::set<std::string> problems;
    std::string lastWhyNot;  // why the last lane to go down did
    std::string endCause;    // why the batch ended early
    std::atomic<bool> ended{false};
    // Results being written or whole, by position, until they are put in place.
    std::map<size_t, std::shared_ptr<TempFile>> results;
    const size_t lanes;
    // Last, so destroyed first: a stop signal's thread may still be saying
    // what waits in it (InOrder.h), with the rest of this.
    InOrder order;

    BatchState(const std::vector<Job>& j, const CommandLine& l, Report& r, size_t laneCount)
        : jobs(j), line(l), report(r), dispenser(j), lanes(laneCount), order(j.size()) {}

    void WentDown(const std::string& why) {
        std::lock_guard<std::mutex> hold(lock);
        lastWhyNot = why;
    }
    // Once the batch has ended, nothing more is said of a picture: those
    // not yet said were not written, and the summary says why.
    void Failed(size_t position, const std::string& cause) {
        const Job& job = jobs[position];
        order.Say(position, [this, &job, cause] {
            if (!ended) report.Failed(job.index, job.input, cause);
        });
    }
    void SayOnce(const std::string& text) {
        std::lock_guard<std::mutex> hold(lock);
        if (problems.insert(text).second) Say(text);
    }
    // The folder of `job`'s result is gone: no picture is rendered or
    // written after this, and that is said once.
    void EndForGoneFolder(const Job& job) {
        std::lock_guard<std::mutex> hold(lock);
        if (ended) return;
        const std::string folder = ShownName(FolderOf(job.target.path));
        endCause = "the folder " + folder + " is gone";
        ended = true;
        dispenser.Close();
        Say(endCause + "; the pictures not yet written are not rendered");
    }
    void Hold(size_t position, std::shared_ptr<TempFile> result) {
        std::lock_guard<std::mutex> hold(lock);
        results[position] = std::move(result);
    }
    void Release(size_t position) {
        std::lock_guard<std::mutex> hold(lock);
        results.erase(position);
    }
    // With no result being written (LibraryTurns::Alone), the room the
    // whole results after `position` take is given back, as if they had not
    // been written yet; each writes its bytes again in its turn.
    void MakeRoomAfter(size_t position) {
        std::lock_guard<std::mutex> hold(lock);
        for (auto later = results.upper_bound(position); later != results.end(); ++later) later->second->Evict();
    }
};

// The sending thread: takes the next job while the server is up (the
// receiving side also says when it is not) and sends its rows as they are
// decoded.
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

Placing PlacingOf(const Target& target, const CommandLine& line) {
    if (target.toStandardOutput) return Placing::standardOutput;
    return line.noClobber ? Placing::keepExisting : Placing::replace;
}

// How long an answer at a pattern past the first may be in coming before
// the command says why.
constexpr int farPatternNoteMilliseconds = 3000;

// Reads the server's answer to one job and writes its result beside its
// target; the result is put in place, and its line printed, in the jobs'
// order. False when the job failed, `linkUp` false when the link broke.
// `pixels` hold the result while it comes and is written, and nothing of
// it after.
bool Receive(const SentJob& sent, ServerConversation& server, BatchState& batch, ArrivingPixels& pixels,
             bool& linkUp) {
    const Job& job = *sent.job;
    const CommandLine& line = batch.line;
    const auto failed = [&](const std::string& cause) {
        batch.Failed(sent.position, cause);
        return false;
    };
    // A far pattern takes the plug-in's runs before it (seconds, up to
    // minutes): should the answer be long in coming, the wait is said.
    const uint32_t pattern = PatternOf(line, job.index);
    auto reaching = pattern > 1 ? std::make_unique<NoteIfSlow>(
                                      "rendering " + ShownName(job.input) + " at pattern " + std::to_string(pattern) +
                                          ": the drops of the " + std::to_string(pattern - 1) +
                                          " applications before it are drawn first",
                                      farPatternNoteMilliseconds)
                                : nullptr;
    const rp::ServerAnswer answer =
        server.ReadAnswer(uint32_t(job.header.width), uint32_t(job.header.height), uint32_t(job.header.planes));
    reaching.reset();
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
    // One thread reads the result from the pipe, and then its drops for the
    // mask, while this one encodes the rows that are in; both end before the
    // result is renamed into place.
    bool received = false;
    std::thread reader([&] {
        received = server.ReadPixels(pixels) &&
                   (!line.mask || server.ReadDrops([&mask](const rp::DropRecord& drop) { mask.Cover(drop); }));
        if (received) Trace("result received", job.index);
    });
    std::string problem, notes;
    std::shared_ptr<TempFile> temp;
    const auto encode = [&] {
        problem.clear();
        notes = sent.notes;
        temp = std::make_shared<TempFile>(job.target.file, problem, PlacingOf(job.target, line));
        if (!temp->Opened()) return false;
        // Held from before its first byte: a result before it that needs
        // the room can then take back all that this one writes.
        batch.Hold(sent.position, temp);
        Trace("writing", job.index);
        const Encoding encoding{job.target.format, line.quality, line.lossless};
        return WritePicture(pixels, sent.metadata, encoding, temp->Descriptor(), notes, problem);
    };
    bool encoded = encode();
    reader.join();
    if (!received) {
        batch.Release(sent.position);
        linkUp = false;
        return failed(server.WhyStopped());
    }
    if (!encoded && batch.lanes > 1 && !FolderGone(job.target.file)) {
        // The other servers' results may have taken the room this one
        // needed (on a full disk): it is written again once every picture
        // before it is done, with no other result being written and the
        // room of those after it given back, as with one server. What it
        // wrote goes first.
        batch.Release(sent.position);
        temp.reset();
        batch.order.WaitForTurn(sent.position);
        const LibraryTurns::Alone alone;
        batch.MakeRoomAfter(sent.position);
        encoded = encode();
    }
    if (!encoded) {
        // What it wrote goes before the pictures after it are put in place.
        batch.Release(sent.position);
        temp.reset();
        if (FolderGone(job.target.file)) batch.EndForGoneFolder(job);
        return failed("cannot write " + ShownName(job.target.path) + ": " + problem);
    }
    std::shared_ptr<TempFile> maskTemp;
    if (line.mask) {
        maskTemp = std::make_shared<TempFile>(job.target.maskFile, problem, PlacingOf(job.target, line));
        if (!maskTemp->Opened() || !mask.Write(maskTemp->Descriptor(), problem)) {
            batch.Release(sent.position);
            maskTemp.reset();
            temp.reset();
            return failed("cannot write " + ShownName(job.target.maskPath) + ": " + problem);
        }
    }
    WrittenPicture written;
    written.input = job.input;
    written.output = job.target.path;
    written.width = done.width;
    written.height = done.height;
    written.planes = done.planes;
    written.amount = done.amount;
    written.size = done.size;
    written.pattern = done.pattern;
    written.patternPicked = line.seed >= 0;
    written.patternMilliseconds = done.patternMilliseconds;
    written.startMilliseconds = done.startMilliseconds;
    written.renderMilliseconds = done.renderMilliseconds;
    written.notes = notes;
    const std::string said = PictureLine(written, line.verbose);
    // Put in place with its line, in its turn.
    Trace("result ready", job.index);
    const size_t position = sent.position;
    batch.order.Say(position, [&batch, &job, temp, maskTemp, said, position] {
        batch.Release(position);
        if (batch.ended) return;
        // Its room given to a result before it, it takes room again as with
        // one server: with none after it written meanwhile.
        std::unique_ptr<LibraryTurns::Alone> alone;
        if (temp->Evicted() && !InOrder::Exiting()) {
            alone = std::make_unique<LibraryTurns::Alone>();
            batch.MakeRoomAfter(position);
        }
        std::string why;
        // The mask first, so that no result is in place without it; taken
        // back when the result cannot follow. Under --no-clobber a mask or a
        // result already there is kept: then another command put the pair
        // in place, and the mask is theirs as much as this one's.
        const auto commit = [&] {
            bool maskPlaced = false;
            if (maskTemp) {
                maskPlaced = maskTemp->Commit(why);
                if (!maskPlaced && !maskTemp->FoundThere()) return false;
            }
            if (temp->Commit(why)) return true;
            if (maskPlaced && !temp->FoundThere()) unlink(job.target.maskFile.c_str());
            return false;
        };
        if (!batch.report.Written(job.index, commit, said)) {
            if (temp->FoundThere())
                batch.report.Kept(job.index, job.input, job.target.path);
            else if (FolderGone(job.target.file))
                batch.EndForGoneFolder(job);
            else
                batch.report.Failed(job.index, job.input, "cannot write " + ShownName(job.target.path) + ": " + why);
            return;
        }
        Trace("result written", job.index);
    });
    return true;
}

// One server's lane, on the receiving thread (see the top of this file).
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
        if (!Receive(sent, server, batch, result, linkUp) && !linkUp) {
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
