#pragma once
// Where the module's dialogs are placed. The arithmetic is kept apart from
// the window calls so that it can be checked for any geometry.
#include <windows.h>

// Parameters dialog: the dialog's window rectangle centred on the owner's
// window rectangle, halves truncated toward zero; never clamped to the
// screen, so a dialog larger than its owner starts left of and above it.
POINT CenteredOnOwner(const RECT& owner, const RECT& dialog);
// Moves `dialog` there (size and Z order unchanged).
void CenterDialogOnOwner(HWND dialog, HWND owner);

// The framework's placement: `reference` is the parent's client area in
// screen coordinates. Horizontally centred and shifted left by a caption
// button's width (two thirds of it without a system menu), vertically a third
// of the spare room down; pulled back only where it would overflow the
// screen's right or bottom edge.
struct DialogPlacementInput {
    RECT reference;
    int width, height;
    bool hasSystemMenu;
    int captionButtonWidth;
    int screenWidth, screenHeight;
};
POINT DialogOriginOnParent(const DialogPlacementInput& input);

// Places `dialog` on its parent (or on the desktop window when it has none).
void CenterDialogOnParent(HWND dialog);
