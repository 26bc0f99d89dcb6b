#pragma once
// A note for a wait that may be long: said once (Note, Report.h), should
// the wait outlast a delay; nothing when it ends sooner.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace frontend {

class NoteIfSlow {
public:
    NoteIfSlow(std::string text, int milliseconds);
    ~NoteIfSlow();  // the wait is over
    NoteIfSlow(const NoteIfSlow&) = delete;
    NoteIfSlow& operator=(const NoteIfSlow&) = delete;

private:
    std::mutex lock_;
    std::condition_variable over_;
    bool done_ = false;
    std::thread waiter_;
};

}  // namespace frontend
