/*
 * A shared and exclusive lock made of one mutex, one condition variable and counters. The mutex is
 * held only while the counters change, not during the library's work.
 */
#include "render/frontend/picture/LibraryTurns.h"

namespace frontend {

LibraryTurns& LibraryTurns::Turns() {
    // Never destroyed: a thread of the command may still hold a turn while
    // exit() runs the static destructors.
    static auto& turns = *new LibraryTurns;
    return turns;
}

thread_local bool LibraryTurns::aloneHere_ = false;

LibraryTurns::Together::Together() {
    // This thread's own Alone keeps alone_ set: waiting would never end.
    if (aloneHere_) return;
    LibraryTurns& t = Turns();
    std::unique_lock<std::mutex> hold(t.lock_);
    t.changed_.wait(hold, [&t] { return !t.alone_ && t.waitingAlone_ == 0; });
    ++t.together_;
}

LibraryTurns::Together::~Together() {
    if (aloneHere_) return;
    LibraryTurns& t = Turns();
    std::lock_guard<std::mutex> hold(t.lock_);
    if (--t.together_ == 0) t.changed_.notify_all();
}

// A thread already holding a Together or an Alone must not come here: it would wait for itself.
LibraryTurns::Alone::Alone() {
    LibraryTurns& t = Turns();
    std::unique_lock<std::mutex> hold(t.lock_);
    ++t.waitingAlone_;
    t.changed_.wait(hold, [&t] { return !t.alone_ && t.together_ == 0; });
    --t.waitingAlone_;
    t.alone_ = true;
    aloneHere_ = true;
}

LibraryTurns::Alone::~Alone() {
    aloneHere_ = false;
    LibraryTurns& t = Turns();
    std::lock_guard<std::mutex> hold(t.lock_);
    t.alone_ = false;
    t.changed_.notify_all();
}

}  // namespace frontend
