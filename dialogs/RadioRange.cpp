/*
 * Drives a group of radio buttons with consecutive item numbers; the range and the dialog must
 * both be set before a button can be chosen or read.
 */
#include "dialogs/RadioRange.h"

void RadioRange::DefineRange(int32_t first, int32_t last) {
    firstItem = first;
    lastItem = last;
}

void RadioRange::ChooseButton(int32_t item) const {
    if (firstItem == -1 || lastItem == -1 || !dialogWindow) return;
    if (item < firstItem || item > lastItem) return;
    CheckRadioButton(dialogWindow, firstItem, lastItem, item);
}

int32_t RadioRange::ChosenButton() const {
    if (firstItem == -1 || lastItem == -1 || !dialogWindow) return -1;
    // Both ends are included; a range whose last number is below its first gives -1.
    for (int32_t item = firstItem; item <= lastItem; ++item)
        if (IsDlgButtonChecked(dialogWindow, item) != 0) return item;
    return -1;
}
