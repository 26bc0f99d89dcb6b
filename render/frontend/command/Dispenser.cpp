/*
 * Moves one index forward through the jobs under a lock, passing those refused or kept, so a job
 * is handed out at most once and in order.
 */
#include "render/frontend/command/Dispenser.h"

namespace frontend {

namespace {

// Whether a job is rendered: not refused before any work, nor kept.
bool Rendered(const Job& job) { return job.refused.empty() && !job.target.kept; }

}  // namespace

bool Dispenser::Take(size_t& position) {
    std::lock_guard<std::mutex> hold(lock_);
    while (next_ < jobs_.size() && !Rendered(jobs_[next_])) ++next_;
    if (closed_ || next_ == jobs_.size()) return false;
    position = next_++;
    return true;
}

void Dispenser::Close() {
    std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
}

std::vector<size_t> Dispenser::Untaken() {
    std::lock_guard<std::mutex> hold(lock_);
    // Closed under the same lock as the count, so no lane can take a job listed here. The index
    // ends at the last job, and a second call returns nothing.
    closed_ = true;
    std::vector<size_t> left;
    for (; next_ < jobs_.size(); ++next_)
        if (Rendered(jobs_[next_])) left.push_back(next_);
    return left;
}

}  // namespace frontend
