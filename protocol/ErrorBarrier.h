#pragma once
// The module's edge, in one place. The layers below report failures by
// throwing (the service slots an unsigned 32-bit code, the tracked allocator
// a 16-bit one) and catch none of them; nothing may unwind out of the
// module or through the platform's frames. So:
//
//  - PluginMain, the host's way in, catches everything and writes
//    ResultCodeForCurrentException() to the result cell.
//  - A callback that the platform calls below a plug-in frame (each dialog
//    procedure under the modal dialog call) runs its body in
//    GuardedCallback: a failure is held, as it was thrown, and the callback
//    answers the platform instead.
//  - The plug-in code that made the platform call makes it through
//    CallAcrossPlatform, which rethrows the held failure once the platform
//    has returned, so that it reaches PluginMain like any other failure.
#include <cstdint>
#include <type_traits>

// The one policy for a failure caught at the module's edge: call only from
// inside a catch block. A 16-bit code thrown by the allocator passes as it
// is; a 32-bit host code passes when it fits the 16-bit cell; anything else,
// 'Parm' included, and a thrown 0 (which would read as success) become
// errBadParameters.
int16_t ResultCodeForCurrentException() noexcept;

// Inside a catch block only: keeps the current exception until it is
// rethrown. Only the first failure is kept until then.
void HoldCurrentFailure() noexcept;
bool FailureHeld() noexcept;
// Rethrows the held failure, if any, and forgets it.
void RethrowHeldFailure();
// Forgets a held failure without throwing it.
void ForgetHeldFailure() noexcept;

// The barrier of a callback: runs `body` and answers what it returns. On a
// failure the failure is held and the callback answers `onFailure`: a value,
// or a function that does what the platform needs (such as ending the
// dialog) and gives the answer.
template <typename Body, typename OnFailure>
auto GuardedCallback(Body&& body, OnFailure&& onFailure) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        HoldCurrentFailure();
        if constexpr (std::is_invocable_v<OnFailure>)
            return onFailure();
        else
            return onFailure;
    }
}

// Makes a platform call under which guarded callbacks may run: a failure
// left from an earlier call is forgotten first, and a failure held during
// this one is rethrown when the platform has returned.
template <typename PlatformCall>
auto CallAcrossPlatform(PlatformCall&& call) -> decltype(call()) {
    ForgetHeldFailure();
    auto result = call();
    RethrowHeldFailure();
    return result;
}
