#pragma once
// Says what became of each job in the order of the jobs, whatever order the
// servers finish them in: a job's saying (committing its result and printing
// its line, or printing its failure) waits until every job before it has
// said its own, so the output is the same for any number of servers.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace frontend {

class InOrder {
public:
    explicit InOrder(size_t jobs);
    ~InOrder();
    InOrder(const InOrder&) = delete;
    InOrder& operator=(const InOrder&) = delete;

    // Runs `say` for the job at `position` once all jobs before it have
    // said theirs (at once, when they have), then those after it that were
    // waiting for it. Each position says once.
    void Say(size_t position, std::function<void()> say);
    // Waits until the job at `position` is fewer than `ahead` jobs past the
    // first that has not said its own: results done early wait as files
    // held open, and this bounds how many there are.
    void WaitForRoom(size_t position, size_t ahead);
    // Waits until every job before `position` has said its own.
    void WaitForTurn(size_t position) { WaitForRoom(position, 1); }

    // For a stop signal's thread: runs, in the jobs' order, the sayings that
    // wait for an earlier job (a result done before an earlier one is put in
    // place with its line, a failure said), passing over those not done;
    // and then nothing more is said, by any job. Its caller bounds the wait:
    // a saying may block on output nobody reads.
    static void SayWaitingForExit();
    // Whether that has begun: a saying then does without what would wait
    // for the others.
    static bool Exiting();

private:
    std::mutex lock_;
    std::condition_variable moved_;
    size_t next_ = 0;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace frontend
