#include "dialogs/ParametersDialog.h"

#include <cstdio>

#include "dialogs/Centring.h"
#include "dialogs/DialogProcs.h"
#include "dialogs/ModalDialog.h"
#include "dialogs/PackedParameters.h"
#include "resources/ResourceIds.h"

namespace {

// Code page 936 texts for the ANSI message box.
// "请输入[0,100]之间合法参数！" (27 bytes)
constexpr char warningText[] = "\xC7\xEB\xCA\xE4\xC8\xEB[0,100]\xD6\xAE\xBC\xE4\xBA\xCF\xB7\xA8\xB2\xCE\xCA\xFD\xA3\xA1";
// "参数错误" (8 bytes)
constexpr char warningTitle[] = "\xB2\xCE\xCA\xFD\xB4\xED\xCE\xF3";
static_assert(sizeof warningText - 1 == 27 && sizeof warningTitle - 1 == 8, "stored lengths in code page 936");
constexpr UINT warningStyle = MB_OK | MB_ICONEXCLAMATION;  // 0x30

constexpr int32_t lowest = 0, highest = 100;

void ShowNumber(HWND dialog, int item, int32_t value) {
    char text[20];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    SetDlgItemTextA(dialog, item, text);
}

// Reads a field; on a bad value warns, puts the focus back on the field and
// gives false. The text is left as typed.
bool ReadField(HWND dialog, int item, int32_t* value) {
    BOOL valid = FALSE;
    *value = static_cast<int32_t>(GetDlgItemInt(dialog, item, &valid, TRUE));
    if (valid && *value <= highest && *value >= lowest) return true;
    MessageBoxA(dialog, warningText, warningTitle, warningStyle);
    SetFocus(GetDlgItem(dialog, item));
    return false;
}

void Confirm(HWND dialog) {
    int32_t amount = 0, size = 0;
    if (!ReadField(dialog, IDC_DROP_AMOUNT, &amount)) return;
    if (!ReadField(dialog, IDC_DROP_SIZE, &size)) return;
    EndDialog(dialog, PackDropParameters(amount, size));
}

}  // namespace

INT_PTR ParametersDialogMessage(HWND dialog, UINT message, WPARAM first, LPARAM second) {
    switch (message) {
        case WM_DESTROY:
            return TRUE;
        case WM_INITDIALOG: {
            HWND owner = GetParent(dialog);
            if (!owner) owner = GetDesktopWindow();
            const auto packed = static_cast<int32_t>(second);
            ShowNumber(dialog, IDC_DROP_AMOUNT, PackedDropAmount(packed));
            ShowNumber(dialog, IDC_DROP_SIZE, PackedDropSize(packed));
            CenterDialogOnOwner(dialog, owner);
            // TRUE: the dialog manager focuses the first tab stop, the amount field.
            return TRUE;
        }
        case WM_COMMAND:
            // Only the two buttons end the dialog; the dialog manager's own
            // commands 1 and 2 (Enter, Escape, close) leave it open.
            switch (LOWORD(first)) {
                case IDC_CONFIRM: Confirm(dialog); break;
                case IDC_CANCEL_RUN: EndDialog(dialog, -1); break;
                default: break;
            }
            return TRUE;
        default:
            return FALSE;
    }
}

int32_t ShowParametersDialog(HINSTANCE instance, int32_t packedParameters) {
    return ShowModalDialog(instance, IDD_PARAMETERS, GetActiveWindow(), &SetupDlgProc, packedParameters);
}
