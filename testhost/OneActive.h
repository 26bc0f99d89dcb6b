#pragma once
// The one object of its kind in a process that the host's service functions
// reach. Those functions take no context argument (the host's own take none),
// so they find their object through a global; held as a member of that
// object, a OneActive claims the global for as long as the object lives.
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace testhost {

template <typename T>
class OneActive {
public:
    OneActive(T* object, const char* kind) {
        if (active_) throw std::logic_error(std::string("only one ") + kind + " at a time");
        active_ = object;
    }
    ~OneActive() { active_ = nullptr; }
    OneActive(const OneActive&) = delete;
    OneActive& operator=(const OneActive&) = delete;

    // The active object, or null.
    static T* Find() { return active_; }
    // For a service function: a call when there is none (the plug-in calling
    // back after the object is gone) ends the process at once.
    static T& Required() {
        if (!active_) std::abort();
        return *active_;
    }

private:
    static inline T* active_ = nullptr;
};

}  // namespace testhost
