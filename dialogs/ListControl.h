#pragma once
#include <string>

#include "dialogs/ControlHandle.h"

// A list box.
// No dialog of the plug-in uses this wrapper: carried without a caller (README.md).
class ListControl : public ControlHandle {
public:
    using ControlHandle::ControlHandle;
    LRESULT ClearEntries() const;
    // Leaves `text` unchanged when nothing is chosen or the entry is empty.
    void ReadChosenEntry(std::string& text) const;
    // The chosen entry, or -1.
    LRESULT ChosenIndex() const;
    LRESULT ReadEntryData(int32_t index) const;
    LRESULT WriteEntryData(int32_t index, int32_t data) const;
    LRESULT AppendEntry(const std::string& text) const;
    LRESULT ChooseEntry(int32_t index) const;
};
