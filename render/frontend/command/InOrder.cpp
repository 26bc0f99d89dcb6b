#include "render/frontend/command/InOrder.h"

#include <utility>

namespace frontend {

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
