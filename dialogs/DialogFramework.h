#pragma once
// The small modal-dialog framework: a PIDialog runs one dialog resource
// modally through the shared procedure GenericProc, which hands the dialog's
// initialisation, commands and other messages to the object's virtual
// operations. One PIDialog dialog at most is shown at a time.
#include <windows.h>

#include <cstdint>

#include "protocol/HostBasicServices.h"

class PIDialog {
public:
    PIDialog() = default;
    PIDialog(const PIDialog&) = delete;
    PIDialog& operator=(const PIDialog&) = delete;

    // The virtual operations keep this slot order in every dialog class:
    // destructor, OnDialogInit, OnItemCommand, OnDialogMessage, ShowModal.
    virtual ~PIDialog();
    virtual void OnDialogInit();
    virtual void OnItemCommand(int32_t item);
    virtual void OnDialogMessage(uint32_t message, uint32_t first, int32_t second);
    // Runs dialog `dialogNumber` (low 16 bits) from the module instance the
    // host names for `token`, owned by the active window; returns the end
    // value, or -1 when it cannot be shown. `name` is not used. A failure
    // held by GenericProc during the loop is rethrown here afterwards.
    virtual int32_t ShowModal(PluginToken token, const char* name, int32_t dialogNumber);

    void SetDialogWindow(HWND window) { dialogWindow = window; }
    HWND GetDialogWindow() const { return dialogWindow; }
    int32_t GetDialogId() const { return dialogId; }
    // The about box needs no item's window: carried without a caller (README.md).
    HWND ItemWindow(int32_t item) const;

private:
    int32_t dialogId = 0;
    HWND dialogWindow = nullptr;
    PluginToken pluginToken;  // set by ShowModal
};

// The object whose dialog is being shown, or null.
extern PIDialog* currentDialog;
