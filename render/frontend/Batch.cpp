#include "render/frontend/Batch.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "render/frontend/ArrivingPixels.h"
#include "render/frontend/JobSender.h"
#include "render/frontend/ShownName.h"
#include "render/frontend/TempFiles.h"
#include "render/frontend/Trace.h"
#include "render/protocol/RenderProtocol.h"

namespace frontend {

namespace rp = renderprotocol;

namespace {

// A job as the sending thread left it for the receiving one.
struct Sent {
    const Job* job = nullptr;
    bool sent = false;        // the server has it, and answers it
    bool withdrawn = false;   // sent, but its file failed partway: the answer is a FAIL
    std::string problem;      // why not, or why withdrawn
    bool linkDown = false;    // not sent because the link was down, not for the picture's own sake
    Metadata metadata;
    std::string notes;
};

class SentQueue {
public:
    void Push(Sent sent) {
        std::lock_guard<std::mutex> hold(lock_);
        items_.push_back(std::move(sent));
        ready_.notify_one();
    }
    Sent Pop() {
        std::unique_lock<std::mutex> hold(lock_);
        ready_.wait(hold, [this] { return !items_.empty(); });
        Sent sent = std::move(items_.front());
        items_.pop_front();
        return sent;
    }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<Sent> items_;
};

// How many jobs the receiving side has finished. The sending side decodes
// a picture only once the result two before it is written: the front end
// then holds one decoded picture and one result at most while the server
// renders, and never both while it holds its two copies of a picture.
class Finished {
public:
    void One() {
        std::lock_guard<std::mutex> hold(lock_);
        ++count_;
        changed_.notify_all();
    }
    void WaitFor(size_t count) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return count_ >= count; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    size_t count_ = 0;
};

// Set once by the receiving side: the server greeted (or will never).
class Greeting {
public:
    void Set(bool ok) {
        std::lock_guard<std::mutex> hold(lock_);
        known_ = true;
        ok_ = ok;
        changed_.notify_all();
    }
    bool Wait() {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return known_; });
        return ok_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool known_ = false, ok_ = false;
};

// Each picture's rows go to the server as they are decoded (JobSender).
void SendAll(const std::vector<Job>& jobs, const CommandLine& line, ServerLink& link, Greeting& greeting,
             SentQueue& queue, Finished& finished) {
    bool linkUp = true;
    bool greetingFailed = false;
    // Why a picture is not sent once the link is down. A server that never
    // greeted was stopped by the receiving side, which says why it did not
    // start: its stop is not the reason.
    const auto notRendered = [&] { return greetingFailed ? std::string() : "not rendered: " + link.WhyStopped(); };
    const auto greeted = [&greeting] { return greeting.Wait(); };
    for (size_t position = 0; position < jobs.size(); ++position) {
        const Job& job = jobs[position];
        if (position >= 2) finished.WaitFor(position - 1);
        Sent sent;
        sent.job = &job;
        if (!linkUp) {
            sent.problem = notRendered();
            sent.linkDown = true;
            queue.Push(std::move(sent));
            continue;
        }
        Trace("decoding", job.index);
        JobSender sender(link, greeted);
        std::string decodeProblem;
        PixelsTo to;
        to.begin = [&](int width, int height, int planes) {
            // The limit was checked from the header before anything started;
            // a decoder that delivers another size than its header said is
            // caught here, before the server would refuse the job and end.
            if (width != job.header.width || height != job.header.height || planes != job.header.planes) {
                decodeProblem = "decoded to another size than its header says";
                return false;
            }
            rp::JobHeader header{};
            header.width = uint32_t(width);
            header.height = uint32_t(height);
            header.planes = uint32_t(planes);
            header.amount = line.amount;
            header.size = line.size;
            header.flags = line.interactive ? rp::personAnswersFlag : 0;
            header.pattern = PatternOf(line, job.index);
            sender.Begin(header);
            return true;
        };
        to.rows = [&sender](const uint8_t* rows, size_t bytes) { return sender.Rows(rows, bytes); };
        const bool decoded = DecodePicture(job.input, to, sent.metadata, sent.notes, decodeProblem) &&
                             decodeProblem.empty();
        Trace("decoded", job.index);
        sent.sent = sender.End(decoded);
        sent.withdrawn = sent.sent && !sender.Kept();
        sent.problem = decodeProblem.empty() ? sender.Problem() : decodeProblem;
        linkUp = sender.LinkUp();
        sent.linkDown = !sent.sent && !linkUp && decodeProblem.empty();
        greetingFailed = sender.NeverGreeted();
        if (sent.sent) Trace("sent", job.index);
        queue.Push(std::move(sent));
    }
    if (linkUp) {
        const uint32_t bye = rp::byeTag;
        link.Write(&bye, sizeof bye);
    }
}

// The rest of a FAIL message after its tag: its text, or false when the
// stream broke or the text is longer than a message may be.
bool ReadFailText(ServerLink& link, rp::FailHeader& fail, std::string& text) {
    if (!link.Read(&fail, sizeof fail) || fail.textBytes > rp::maxFailTextBytes) return false;
    text.resize(fail.textBytes);
    return link.Read(&text[0], text.size());
}

std::string Milliseconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", ms);
    return text;
}

// Past the first pattern, which one and what reaching it took.
std::string PatternNote(const CommandLine& line, int index, const rp::DoneHeader& done) {
    const uint32_t pattern = PatternOf(line, index);
    if (pattern <= 1) return "";
    return ", pattern " + std::to_string(pattern) + " (reached in " + Milliseconds(done.patternMilliseconds) + ")";
}

// Reads the server's answer to one job and writes its result. False when
// the link broke, with `problem` set.
bool Receive(const Sent& sent, ServerLink& link, const CommandLine& line, Report& report, bool& linkUp) {
    const Job& job = *sent.job;
    uint32_t tag = 0;
    if (!link.Read(&tag, sizeof tag)) {
        linkUp = false;
        report.Failed(job.index, job.input, link.WhyStopped());
        return false;
    }
    if (tag == rp::failTag) {
        rp::FailHeader fail{};
        std::string text;
        linkUp = ReadFailText(link, fail, text);
        report.Failed(job.index, job.input, !linkUp ? link.WhyStopped() : sent.withdrawn ? sent.problem : text);
        return false;
    }
    rp::DoneHeader done{};
    if (tag != rp::doneTag || sent.withdrawn || !link.Read(&done, sizeof done) ||
        done.width != uint32_t(job.header.width) || done.height != uint32_t(job.header.height) ||
        done.planes != uint32_t(job.header.planes)) {
        linkUp = false;
        report.Failed(job.index, job.input,
                      tag != rp::doneTag || sent.withdrawn || !done.width
                          ? link.WhyStopped()
                          : "the render server answered with a picture of another size");
        return false;
    }
    Trace("result coming", job.index);
    ArrivingPixels pixels;
    if (!pixels.Allocate(int(done.width), int(done.height), int(done.planes))) {
        // The rest of the stream cannot be skipped without reading it.
        linkUp = false;
        report.Failed(job.index, job.input, "no memory for the result (" + Megabytes(pixels.Bytes()) + ")");
        return false;
    }
    // One thread reads the result from the pipe while this one encodes the
    // rows that are in; both end before the result is renamed into place.
    bool received = false;
    std::thread reader([&] {
        received = pixels.Fill([&link](void* into, size_t bytes) { return link.Read(into, bytes); });
        if (received) Trace("result received", job.index);
    });
    std::string problem, notes = sent.notes;
    TempFile temp(job.target.file, problem);
    if (temp.Opened()) Trace("writing", job.index);
    const bool encoded = temp.Opened() && WritePicture(pixels, sent.metadata, job.target.format, line.quality,
                                                       temp.Descriptor(), notes, problem);
    reader.join();
    if (!received) {
        linkUp = false;
        report.Failed(job.index, job.input, link.WhyStopped());
        return false;
    }
    const int planes = int(done.planes);
    const std::string said = ShownName(job.input) + " -> " + ShownName(job.target.path) + ": " +
                             std::to_string(done.width) + " x " + std::to_string(done.height) + " pixels, " +
                             std::to_string(planes) + " plane" + (planes == 1 ? "" : "s") + "; amount " +
                             std::to_string(done.amount) + ", size " + std::to_string(done.size) +
                             PatternNote(line, job.index, done) + "; Start took " +
                             Milliseconds(done.startMilliseconds) + ", " + Milliseconds(done.renderMilliseconds) +
                             " of it rendering" + notes;
    if (!encoded || !report.Written(job.index, [&] { return temp.Commit(problem); }, said)) {
        report.Failed(job.index, job.input, "cannot write " + ShownName(job.target.path) + ": " + problem);
        return false;
    }
    Trace("result written", job.index);
    return true;
}

}  // namespace

void RenderJobs(const std::vector<Job>& jobs, const CommandLine& line, ServerLink& link, Report& report) {
    Greeting greeting;
    SentQueue queue;
    Finished finished;
    std::thread sender([&] { SendAll(jobs, line, link, greeting, queue, finished); });

    bool linkUp = false;
    uint32_t tag = 0;
    std::string whyNot;
    if (!link.Read(&tag, sizeof tag)) {
        whyNot = link.WhyStopped();
    } else if (tag == rp::helloTag) {
        Trace("server ready");
        rp::HelloHeader hello{};
        // The pictures were checked against this end's limit: the server's
        // must be the same, as it is when both ends speak one version.
        linkUp = link.Read(&hello, sizeof hello) && hello.protocolVersion == rp::protocolVersion &&
                 hello.maxImageBytes == rp::maxImageBytes;
        if (!linkUp) whyNot = "the render server speaks another protocol version";
        if (linkUp) greeting.Set(true);
    } else if (tag == rp::failTag) {
        rp::FailHeader fail{};
        if (!ReadFailText(link, fail, whyNot)) whyNot = link.WhyStopped();
        whyNot = "the render server did not start: " + whyNot;
    } else {
        whyNot = "the render server sent something unexpected";
    }
    if (!linkUp) {
        link.Stop();
        greeting.Set(false);
        Say(whyNot);
    }

    for (size_t i = 0; i < jobs.size(); ++i, finished.One()) {
        const Sent sent = queue.Pop();
        if (!sent.sent) {
            // When the receiving side knows why the link went down (it may
            // have stopped the server itself), that is the reason, whatever
            // the sending side saw of it.
            report.Failed(sent.job->index, sent.job->input,
                          !linkUp && sent.linkDown ? "not rendered: " + whyNot : sent.problem);
            continue;
        }
        if (!linkUp) {
            report.Failed(sent.job->index, sent.job->input, "not rendered: " + whyNot);
            continue;
        }
        if (!Receive(sent, link, line, report, linkUp) && !linkUp) {
            // A server that broke the exchange may still be reading: the
            // sending side must not wait for it. Stopped here, its stop is
            // not why the pictures after this one go unrendered.
            const bool stoppedHere = link.Running();
            link.Stop();
            whyNot = stoppedHere ? "the render server was stopped after its answer for " + sent.job->input + " went wrong"
                                 : link.WhyStopped();
        }
    }
    sender.join();
}

}  // namespace frontend
