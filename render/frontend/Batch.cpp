#include "render/frontend/Batch.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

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
    std::string problem;      // why not, when not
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
    void Set(bool ok, uint64_t maxBytes) {
        std::lock_guard<std::mutex> hold(lock_);
        known_ = true;
        ok_ = ok;
        maxBytes_ = maxBytes;
        changed_.notify_all();
    }
    bool Wait(uint64_t& maxBytes) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return known_; });
        maxBytes = maxBytes_;
        return ok_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool known_ = false, ok_ = false;
    uint64_t maxBytes_ = 0;
};

std::string Megabytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    return text;
}

void SendAll(const std::vector<Job>& jobs, const CommandLine& line, ServerLink& link, Greeting& greeting,
             SentQueue& queue, Finished& finished) {
    bool linkUp = true;
    bool greeted = false;
    uint64_t maxBytes = rp::maxImageBytes;
    for (size_t position = 0; position < jobs.size(); ++position) {
        const Job& job = jobs[position];
        if (position >= 2) finished.WaitFor(position - 1);
        Sent sent;
        sent.job = &job;
        Pixels pixels;
        if (!linkUp) {
            sent.problem = "not rendered: " + link.WhyStopped();
            queue.Push(std::move(sent));
            continue;
        }
        Trace("decoding", job.index);
        if (!DecodePicture(job.input, pixels, sent.metadata, sent.notes, sent.problem)) {
            queue.Push(std::move(sent));
            continue;
        }
        Trace("decoded", job.index);
        if (!greeted) {
            linkUp = greeting.Wait(maxBytes);
            greeted = true;
        }
        rp::JobHeader header{};
        header.width = uint32_t(pixels.width);
        header.height = uint32_t(pixels.height);
        header.planes = uint32_t(pixels.planes);
        header.amount = line.amount;
        header.size = line.size;
        header.flags = line.interactive ? rp::personAnswersFlag : 0;
        if (const char* problem = rp::JobProblem(header)) {
            sent.problem = problem;
        } else if (!linkUp) {  // the server did not greet, or has stopped
            sent.problem = "not rendered: " + link.WhyStopped();
        } else if (rp::ImageBytes(header.width, header.height, header.planes) > maxBytes) {
            sent.problem = "is larger than the server takes (" + Megabytes(maxBytes) + ")";
        } else {
            const uint32_t tag = rp::jobTag;
            linkUp = link.Write(&tag, sizeof tag) && link.Write(&header, sizeof header) &&
                     link.Write(pixels.data.get(), pixels.Bytes());
            sent.sent = linkUp;
            Trace("sent", job.index);
            if (!linkUp) sent.problem = link.WhyStopped();
        }
        pixels = Pixels();
        queue.Push(std::move(sent));
    }
    if (linkUp) {
        const uint32_t bye = rp::byeTag;
        link.Write(&bye, sizeof bye);
    }
}

std::string Milliseconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", ms);
    return text;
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
        linkUp = link.Read(&fail, sizeof fail) && fail.textBytes <= rp::maxFailTextBytes;
        if (linkUp) {
            text.resize(fail.textBytes);
            linkUp = link.Read(&text[0], text.size());
        }
        report.Failed(job.index, job.input, linkUp ? text : link.WhyStopped());
        return false;
    }
    rp::DoneHeader done{};
    if (tag != rp::doneTag || !link.Read(&done, sizeof done) || done.width != uint32_t(job.header.width) ||
        done.height != uint32_t(job.header.height) || done.planes != uint32_t(job.header.planes)) {
        linkUp = false;
        report.Failed(job.index, job.input,
                      tag != rp::doneTag || !done.width ? link.WhyStopped()
                                                        : "the render server answered with a picture of another size");
        return false;
    }
    Trace("result coming", job.index);
    Pixels pixels = AllocatePixels(int(done.width), int(done.height), int(done.planes));
    if (!pixels.data) {
        // The rest of the stream cannot be skipped without reading it.
        linkUp = false;
        report.Failed(job.index, job.input, "no memory for the result (" + Megabytes(pixels.Bytes()) + ")");
        return false;
    }
    if (!link.Read(pixels.data.get(), pixels.Bytes())) {
        linkUp = false;
        report.Failed(job.index, job.input, link.WhyStopped());
        return false;
    }
    Trace("result received", job.index);
    std::string problem, notes = sent.notes;
    TempFile temp(job.target.path, problem);
    if (temp.Opened()) Trace("writing", job.index);
    const int planes = int(done.planes);
    if (!temp.Opened() ||
        !WritePicture(pixels, sent.metadata, job.target.format, line.quality, temp.Descriptor(), notes, problem) ||
        !report.Written(job.index, [&] { return temp.Commit(problem); },
                        ShownName(job.input) + " -> " + ShownName(job.target.path) + ": " +
                            std::to_string(done.width) + " x " + std::to_string(done.height) + " pixels, " +
                            std::to_string(planes) + " plane" + (planes == 1 ? "" : "s") + "; amount " +
                            std::to_string(done.amount) + ", size " + std::to_string(done.size) + "; Start took " +
                            Milliseconds(done.startMilliseconds) + ", " + Milliseconds(done.renderMilliseconds) +
                            " of it rendering" + notes)) {
        report.Failed(job.index, job.input, problem);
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
        linkUp = link.Read(&hello, sizeof hello) && hello.protocolVersion == rp::protocolVersion;
        if (!linkUp) whyNot = "the render server speaks another protocol version";
        if (linkUp) greeting.Set(true, hello.maxImageBytes);
    } else if (tag == rp::failTag) {
        rp::FailHeader fail{};
        if (link.Read(&fail, sizeof fail) && fail.textBytes <= rp::maxFailTextBytes) {
            whyNot.resize(fail.textBytes);
            if (!link.Read(&whyNot[0], whyNot.size())) whyNot = link.WhyStopped();
        }
        whyNot = "the render server did not start: " + whyNot;
    } else {
        whyNot = "the render server sent something unexpected";
    }
    if (!linkUp) {
        link.Stop();
        greeting.Set(false, 0);
        Say(whyNot);
    }

    for (size_t i = 0; i < jobs.size(); ++i, finished.One()) {
        const Sent sent = queue.Pop();
        if (!sent.sent) {
            report.Failed(sent.job->index, sent.job->input,
                          !linkUp && sent.problem.empty() ? "not rendered: " + whyNot : sent.problem);
            continue;
        }
        if (!linkUp) {
            report.Failed(sent.job->index, sent.job->input, "not rendered: " + whyNot);
            continue;
        }
        if (!Receive(sent, link, line, report, linkUp) && !linkUp) {
            // A server that broke the exchange may still be reading: the
            // sending side must not wait for it.
            link.Stop();
            whyNot = link.WhyStopped();
        }
    }
    sender.join();
}

}  // namespace frontend
