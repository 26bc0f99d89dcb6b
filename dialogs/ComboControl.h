#pragma once
#include <string>

#include "dialogs/ControlHandle.h"

// A combo box.
// No dialog of the plug-in uses this wrapper: carried without a caller (README.md).
class ComboControl : public ControlHandle {
public:
    using ControlHandle::ControlHandle;
    LRESULT ClearEntries() const;
    LRESULT AppendEntry(const std::string& text) const;
    // -1 clears the choice.
    LRESULT ChooseEntry(int16_t index) const;
    // Leaves `text` unchanged when nothing is chosen.
    void ReadChosenEntry(std::string& text) const;
};
