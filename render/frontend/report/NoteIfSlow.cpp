/*
 * Runs a timer thread that says a note unless the destructor ends the wait first.
 */
#include "render/frontend/report/NoteIfSlow.h"

#include <chrono>

#include "render/frontend/report/Report.h"

namespace frontend {

NoteIfSlow::NoteIfSlow(std::string text, int milliseconds)
    : waiter_([this, text = std::move(text), milliseconds] {
          std::unique_lock<std::mutex> hold(lock_);
          if (!over_.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return done_; })) Note(text);
      }) {}

NoteIfSlow::~NoteIfSlow() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Set under the lock, so the waiter cannot miss the change between its check and its
        // sleep.
        done_ = true;
    }
    over_.notify_one();
    waiter_.join();
}

}  // namespace frontend
