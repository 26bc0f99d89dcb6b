#pragma once
#include <cstdint>

// The one policy for a failure caught at the module's edge (PluginMain and
// every dialog procedure): call only from inside a catch block. A 16-bit
// code thrown by the allocator passes as it is; a 32-bit host code passes
// when it fits the 16-bit cell; anything else, 'Parm' included, and a
// thrown 0 (which would read as success) become errBadParameters.
int16_t ResultCodeForCurrentException() noexcept;

// For a callback that the platform calls below a plug-in frame (a dialog
// procedure under the modal dialog call): nothing may unwind through the
// platform's frames, so the callback's catch block keeps the failure here
// and the plug-in code that regains control after the platform call
// rethrows it, to reach PluginMain's barrier like any other failure.
// Only the first failure is kept until it is rethrown.
void HoldCurrentFailure() noexcept;
bool FailureHeld() noexcept;
// Rethrows the held failure, if any, and forgets it.
void RethrowHeldFailure();

// The barrier for such a callback in one place: runs `body`; a failure is
// held for RethrowHeldFailure and the callback answers `onFailure` to the
// platform instead.
template <typename Body, typename Answer>
Answer GuardedCallback(Body&& body, Answer onFailure) noexcept {
    try {
        return body();
    } catch (...) {
        HoldCurrentFailure();
        return onFailure;
    }
}
