#pragma once
// libvips says what went wrong in one error buffer for the whole process,
// and a tile it could not decode only as a warning: neither tells which
// picture it came from. Pictures are decoded and written on several threads
// at once, together (LibraryTurns::Together); work that must know its
// messages are its own runs with no other work of the library meanwhile
// (Alone). One waiting to be alone goes before any that come after it; a
// thread that is alone may work together (it is then still alone).
#include <condition_variable>
#include <mutex>

namespace frontend {

class LibraryTurns {
public:
    class Together {
    public:
        Together();
        ~Together();
        Together(const Together&) = delete;
        Together& operator=(const Together&) = delete;
    };
    class Alone {
    public:
        Alone();
        ~Alone();
        Alone(const Alone&) = delete;
        Alone& operator=(const Alone&) = delete;
    };

private:
    static LibraryTurns& Turns();

    static thread_local bool aloneHere_;

    std::mutex lock_;
    std::condition_variable changed_;
    int together_ = 0, waitingAlone_ = 0;
    bool alone_ = false;
};

}  // namespace frontend
