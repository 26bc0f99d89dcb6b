#pragma once
#include <windows.h>

#include <cstdint>

// A run of radio buttons, items first..last of one dialog. No dialog of the
// plug-in has radio buttons: carried without a caller (README.md).
class RadioRange {
public:
    RadioRange() = default;
    // The dialog that holds the buttons; DefineRange sets only the numbers.
    explicit RadioRange(HWND dialog) : dialogWindow(dialog) {}
    void AttachDialog(HWND dialog) { dialogWindow = dialog; }

    void DefineRange(int32_t first, int32_t last);
    // Checks `item` and unchecks the rest; nothing unless the range and the
    // dialog are set and the item lies in the range.
    void ChooseButton(int32_t item) const;
    // The first checked item, or -1 (also when the range or dialog is not set).
    int32_t ChosenButton() const;

private:
    int32_t firstItem = -1;
    int32_t lastItem = -1;
    HWND dialogWindow = nullptr;
};
