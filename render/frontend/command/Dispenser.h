#pragma once
// Hands the jobs out, in order, to the lanes that ask for one; a job not
// rendered is no lane's. Every lane's sending thread takes from it, and the
// batch closes it and counts what is left: one lock holds it all.
#include <cstddef>
#include <mutex>
#include <vector>

#include "render/frontend/command/Job.h"

namespace frontend {

class Dispenser {
public:
    explicit Dispenser(const std::vector<Job>& jobs) : jobs_(jobs) {}
    bool Take(size_t& position);
    // No lane takes another job.
    void Close();
    // The jobs no lane took.
    std::vector<size_t> Untaken();

private:
    const std::vector<Job>& jobs_;
    std::mutex lock_;
    size_t next_ = 0;
    bool closed_ = false;
};

}  // namespace frontend
