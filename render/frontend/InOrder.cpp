#include "render/frontend/InOrder.h"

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
}

size_t InOrder::Said() {
    std::lock_guard<std::mutex> hold(lock_);
    return next_;
}

}  // namespace frontend
