/*
 * Maps the exception being handled to a result code, and carries a failure past platform frames: a
 * callback holds it in one shared slot, and the code that made the platform call rethrows it
 * afterwards.
 */
#include "protocol/ErrorBarrier.h"

#include <exception>
#include <utility>

#include "protocol/ResultCodes.h"

namespace {

std::exception_ptr heldFailure;

}  // namespace

int16_t ResultCodeForCurrentException() noexcept {
    try {
        throw;
    } catch (int16_t code) {
        return code != 0 ? code : errBadParameters;
    } catch (uint32_t hostCode) {
        const int32_t code = static_cast<int32_t>(hostCode);
        // The range is checked before narrowing: 65536 would otherwise become 0 and read as
        // success.
        return code != 0 && code >= INT16_MIN && code <= INT16_MAX ? static_cast<int16_t>(code)
                                                                    : errBadParameters;
    } catch (...) {
        return errBadParameters;
    }
}

void HoldCurrentFailure() noexcept {
    if (!heldFailure) heldFailure = std::current_exception();
}

bool FailureHeld() noexcept { return static_cast<bool>(heldFailure); }

void RethrowHeldFailure() {
    if (!heldFailure) return;
    // The slot is emptied before the throw, so the same failure is not raised twice.
    std::exception_ptr failure = std::exchange(heldFailure, nullptr);
    std::rethrow_exception(failure);
}

void ForgetHeldFailure() noexcept { heldFailure = nullptr; }
