/*
 * Turns what the lanes meet into output and keeps the results that wait. Words about one picture
 * go through the order and come out in its turn, while words about the whole command are kept from
 * repeating by the lock and what it guards.
 */
#include "render/frontend/command/BatchState.h"

#include <utility>

#include "render/frontend/command/Paths.h"
#include "render/frontend/report/ShownName.h"

namespace frontend {

void BatchState::WentDown(const std::string& why) {
    std::lock_guard<std::mutex> hold(lock);
    lastWhyNot = why;
}

void BatchState::Failed(size_t position, const std::string& cause) {
    const Job& job = jobs[position];
    // The cause is copied because this may run after the call has returned. Whether the batch has
    // ended is asked when the turn comes, not now.
    order.Say(position, [this, &job, cause] {
        if (!ended) report.Failed(job.index, job.input, cause);
    });
}

void BatchState::SayOnce(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock);
    if (problems.insert(text).second) Say(text);
}

void BatchState::EndForGoneFolder(const Job& job) {
    std::lock_guard<std::mutex> hold(lock);
    // Several lanes may find the folder gone; the first one's reason stands.
    if (ended) return;
    const std::string folder =
        ShownName(job.target.foldersBelow.empty() ? FolderOf(job.target.path) : job.target.foldersBelow);
    endCause = "the folder " + folder + " is gone";
    ended = true;
    dispenser.Close();
    Say(endCause + "; the pictures not yet written are not rendered");
}

void BatchState::Hold(size_t position, std::shared_ptr<TempFile> file) {
    std::lock_guard<std::mutex> hold(lock);
    results[position].push_back(std::move(file));
}

void BatchState::Release(size_t position) {
    std::lock_guard<std::mutex> hold(lock);
    results.erase(position);
}

void BatchState::MakeRoomAfter(size_t position) {
    std::lock_guard<std::mutex> hold(lock);
    // Starts past the position itself: with results held at 3, 5 and 8, a call for 5 evicts only
    // those of 8.
    for (auto later = results.upper_bound(position); later != results.end(); ++later)
        for (const auto& file : later->second) file->Evict();
}

}  // namespace frontend
