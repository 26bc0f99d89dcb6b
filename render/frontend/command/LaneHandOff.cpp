/*
 * Passes sent jobs one way and the count of finished ones the other, under one lock. Both waits
 * share one condition variable, so each notify wakes all and every waiter tests its own condition
 * again.
 */
#include "render/frontend/command/LaneHandOff.h"

#include <utility>

namespace frontend {

void LaneHandOff::HandOver(SentJob sent) {
    std::lock_guard<std::mutex> hold(lock_);
    sent_.push_back(std::move(sent));
    changed_.notify_all();
}

void LaneHandOff::WaitForFinished(size_t count) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return finished_ >= count; });
}

bool LaneHandOff::Down() {
    std::lock_guard<std::mutex> hold(lock_);
    return down_;
}

SentJob LaneHandOff::Next() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return !sent_.empty(); });
    SentJob sent = std::move(sent_.front());
    sent_.pop_front();
    return sent;
}

void LaneHandOff::Finished() {
    std::lock_guard<std::mutex> hold(lock_);
    ++finished_;
    changed_.notify_all();
}

void LaneHandOff::GoDown() {
    std::lock_guard<std::mutex> hold(lock_);
    // Wakes nobody: neither wait tests down_, so the sending thread learns of it when it next
    // calls Down.
    down_ = true;
}

}  // namespace frontend
