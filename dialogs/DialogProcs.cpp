#include "dialogs/DialogProcs.h"

#include "dialogs/DialogFailure.h"

// Return values follow the dialog manager's contract: TRUE when the message
// was handled, FALSE to let it apply its default handling.

extern "C" INT_PTR CALLBACK GenericProc(HWND dialog, UINT message, WPARAM first, LPARAM second) {
    try {
        return GenericDialogMessage(dialog, message, first, second);
    } catch (...) {
        // The dialog stays up and can still be closed; the failure is raised
        // to the host once the modal loop has returned.
        RecordDialogFailure();
        return message == WM_COMMAND ? TRUE : FALSE;
    }
}

extern "C" INT_PTR CALLBACK SetupDlgProc(HWND dialog, UINT message, WPARAM first, LPARAM second) {
    try {
        return ParametersDialogMessage(dialog, message, first, second);
    } catch (...) {
        // No parameters can be trusted after a failure: end the dialog as
        // not confirmed, and let the caller raise what was recorded.
        RecordDialogFailure();
        EndDialog(dialog, -1);
        return TRUE;
    }
}
