#pragma once
#include <string>

#include "dialogs/ControlHandle.h"

// A check box.
// No dialog of the plug-in uses this wrapper: carried without a caller (README.md).
class CheckControl : public ControlHandle {
public:
    using ControlHandle::ControlHandle;
    LRESULT WriteText(const std::string& text) const;
    LRESULT WriteCheck(bool checked) const;
    // True only when checked; the indeterminate state reads as false.
    bool ReadCheck() const;
};
