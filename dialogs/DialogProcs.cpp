#include "dialogs/DialogProcs.h"

#include "protocol/ErrorBarrier.h"

// Return values follow the dialog manager's contract: TRUE when the message
// was handled, FALSE to let it apply its default handling. A failure is held
// (protocol/ErrorBarrier.h) and raised by ShowModalDialog after the loop.

extern "C" INT_PTR CALLBACK GenericProc(HWND dialog, UINT message, WPARAM first, LPARAM second) {
    // After a failure the dialog stays up and can still be closed.
    return GuardedCallback([&] { return GenericDialogMessage(dialog, message, first, second); },
                           static_cast<INT_PTR>(message == WM_COMMAND ? TRUE : FALSE));
}

extern "C" INT_PTR CALLBACK SetupDlgProc(HWND dialog, UINT message, WPARAM first, LPARAM second) {
    // No parameters can be trusted after a failure: the dialog ends as not
    // confirmed.
    return GuardedCallback([&] { return ParametersDialogMessage(dialog, message, first, second); },
                           [dialog]() -> INT_PTR {
                               EndDialog(dialog, -1);
                               return TRUE;
                           });
}
