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
    explicit InOrder(size_t jobs) : waiting_(jobs) {}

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

private:
    std::mutex lock_;
    std::condition_variable moved_;
    size_t next_ = 0;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace frontend
