#include "render/frontend/command/InOrder.h"

#include <atomic>
#include <utility>

namespace frontend {

namespace {

// Never destroyed: the stop signal's thread holds it while exit() runs the
// static destructors.
std::mutex& ActiveLock() {
    static auto& lock = *new std::mutex;
    return lock;
}
InOrder* active = nullptr;  // guarded by ActiveLock()
std::atomic<bool> exiting{false};

}  // namespace

InOrder::InOrder(size_t jobs) : waiting_(jobs) {
    std::lock_guard<std::mutex> hold(ActiveLock());
    active = this;
}

InOrder::~InOrder() {
    // Stays while a stop signal's thread says what waits in it.
    std::lock_guard<std::mutex> hold(ActiveLock());
    if (active == this) active = nullptr;
}

void InOrder::SayWaitingForExit() {
    exiting = true;
    // Both held for good: no job says anything after this.
    ActiveLock().lock();
    if (!active) return;
    active->lock_.lock();
    std::vector<std::function<void()>>& waiting = active->waiting_;
    for (size_t position = active->next_; position < waiting.size(); ++position) {
        if (!waiting[position]) continue;
        const std::function<void()> now = std::move(waiting[position]);
        waiting[position] = nullptr;
        now();
    }
}

bool InOrder::Exiting() { return exiting; }

void InOrder::Say(size_t position, std::function<void()> say) {
    std::lock_guard<std::mutex> hold(lock_);
    waiting_[position] = std::move(say);
    // Under the lock: a later job's saying cannot overtake an earlier one's.
    for (; next_ < waiting_.size() && waiting_[next_]; ++next_) {
        const std::function<void()> now = std::move(waiting_[next_]);
        waiting_[next_] = nullptr;
        now();
    }
    moved_.notify_all();
}

void InOrder::WaitForRoom(size_t position, size_t ahead) {
    std::unique_lock<std::mutex> hold(lock_);
    // The first job not yet said is never held up here, so the wait ends.
    moved_.wait(hold, [&] { return position < next_ + ahead; });
}

}  // namespace frontend
