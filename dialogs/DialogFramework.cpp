/*
 * Runs one dialog resource for a PIDialog object. ShowModal passes the object itself as the
 * initialisation value; GenericDialogMessage takes it back at WM_INITDIALOG, keeps it in
 * currentDialog and routes messages to its virtual operations until WM_DESTROY clears it.
 */
#include "dialogs/DialogFramework.h"

#include "dialogs/Centring.h"
#include "dialogs/DialogProcs.h"
#include "dialogs/ModalDialog.h"
#include "host/ModuleInstance.h"

PIDialog* currentDialog = nullptr;

PIDialog::~PIDialog() = default;
void PIDialog::OnDialogInit() {}
void PIDialog::OnItemCommand(int32_t) {}
void PIDialog::OnDialogMessage(uint32_t, uint32_t, int32_t) {}

int32_t PIDialog::ShowModal(PluginToken token, const char* /*name*/, int32_t dialogNumber) {
    dialogId = dialogNumber;
    pluginToken = token;
    HINSTANCE instance = GetModuleInstance(pluginToken);
    // Only the template number is masked: 65537 runs template 1, while dialogId keeps 65537.
    return ShowModalDialog(instance, dialogId & 0xFFFF, GetActiveWindow(), &GenericProc,
                           reinterpret_cast<LPARAM>(this));
}

HWND PIDialog::ItemWindow(int32_t item) const { return GetDlgItem(dialogWindow, item); }

INT_PTR GenericDialogMessage(HWND dialog, UINT message, WPARAM first, LPARAM second) {
    switch (message) {
        case WM_DESTROY:
            currentDialog = nullptr;
            return FALSE;
        case WM_INITDIALOG:
            CenterDialogOnParent(dialog);
            currentDialog = reinterpret_cast<PIDialog*>(second);
            if (!currentDialog) return FALSE;
            // The window must be set before OnDialogInit runs, because an override may call
            // ItemWindow.
            currentDialog->SetDialogWindow(dialog);
            currentDialog->OnDialogInit();
            return TRUE;
        case WM_COMMAND: {
            const int32_t item = LOWORD(first);
            const int32_t code = HIWORD(first);
            if (currentDialog) currentDialog->OnItemCommand(item);
            // The object has seen the command by now, while the controls still exist. Code 0 is a
            // button click or the dialog manager's own command; other notifications from these
            // items do not close the dialog.
            if ((item == IDOK || item == IDCANCEL) && code == 0) EndDialog(dialog, item);
            return TRUE;
        }
        default:
            // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, when no object is
            // known yet.
            if (currentDialog)
                currentDialog->OnDialogMessage(message, static_cast<uint32_t>(first), static_cast<int32_t>(second));
            return FALSE;
    }
}
