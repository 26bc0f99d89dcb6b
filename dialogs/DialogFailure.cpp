/*
 * Keeps at most one pending result code in a file-level variable and turns it back into an
 * exception on request.
 */
#include "dialogs/DialogFailure.h"

#include "protocol/ErrorBarrier.h"

namespace {
int16_t recordedFailure = 0;  // 0: none (the policy never gives 0 for a failure)
}

void RecordDialogFailure() noexcept {
    const int16_t code = ResultCodeForCurrentException();
    if (recordedFailure == 0) recordedFailure = code;
}

void ClearDialogFailure() noexcept { recordedFailure = 0; }

void RaiseRecordedDialogFailure() {
    const int16_t code = recordedFailure;
    // Cleared before the throw; otherwise the same failure would be raised again after a later
    // dialog.
    recordedFailure = 0;
    if (code != 0) throw code;
}
