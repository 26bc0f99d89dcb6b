#pragma once
// What the lanes share: the jobs, the order they are said in, what was said
// of the command as a whole (once, however many servers say it), and the
// results that wait for their turn. Every lane's threads reach it at once:
// what changes is kept under its lock, but for `ended`, read anywhere, and
// the dispenser and the order, which keep their own.
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "render/frontend/command/CommandLine.h"
#include "render/frontend/command/Dispenser.h"
#include "render/frontend/command/InOrder.h"
#include "render/frontend/command/Job.h"
#include "render/frontend/command/TempFiles.h"
#include "render/frontend/report/Report.h"

namespace frontend {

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
    // The files of results being written or whole (a result, and its mask
    // with --mask), by position, until they are put in place.
    std::map<size_t, std::vector<std::shared_ptr<TempFile>>> results;
    const size_t lanes;
    // Last, so destroyed first: a stop signal's thread may still be saying
    // what waits in it (InOrder.h), with the rest of this.
    InOrder order;

    BatchState(const std::vector<Job>& j, const CommandLine& l, Report& r, size_t laneCount)
        : jobs(j), line(l), report(r), dispenser(j), lanes(laneCount), order(j.size()) {}

    void WentDown(const std::string& why);
    // Once the batch has ended, nothing more is said of a picture: those
    // not yet said were not written, and the summary says why.
    void Failed(size_t position, const std::string& cause);
    void SayOnce(const std::string& text);
    // The folder of `job`'s result is gone: no picture is rendered or
    // written after this, and that is said once.
    void EndForGoneFolder(const Job& job);
    // `file` is one of the files of the picture at `position`, from before
    // its first byte; Release lets go of them all.
    void Hold(size_t position, std::shared_ptr<TempFile> file);
    void Release(size_t position);
    // With no result being written (LibraryTurns::Alone), the room the
    // whole results after `position` take, their masks' too, is given back,
    // as if they had not been written yet; each writes its bytes again in
    // its turn.
    void MakeRoomAfter(size_t position);
};

}  // namespace frontend
