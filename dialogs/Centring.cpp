/*
 * Computes where a dialog goes and moves it there, by two separate rules. Each rule is a pure
 * function over rectangles; a partner that handles the windows measures them, calls it and passes
 * the result to SetWindowPos together with the measured size.
 */
#include "dialogs/Centring.h"

POINT CenteredOnOwner(const RECT& owner, const RECT& dialog) {
    const LONG pw = owner.right - owner.left, ph = owner.bottom - owner.top;
    const LONG dw = dialog.right - dialog.left, dh = dialog.bottom - dialog.top;
    // An owner from 100 to 500 and a dialog 200 wide give 100 + (400 - 200) / 2 = 200; a dialog
    // 500 wide gives 100 - 50 = 50.
    return {owner.left + (pw - dw) / 2, owner.top + (ph - dh) / 2};
}

void CenterDialogOnOwner(HWND dialog, HWND owner) {
    RECT ownerRect{}, dialogRect{};
    GetWindowRect(owner, &ownerRect);
    GetWindowRect(dialog, &dialogRect);
    const POINT at = CenteredOnOwner(ownerRect, dialogRect);
    SetWindowPos(dialog, nullptr, at.x, at.y, dialogRect.right - dialogRect.left, dialogRect.bottom - dialogRect.top,
                 SWP_NOZORDER);
}

POINT DialogOriginOnParent(const DialogPlacementInput& in) {
    int adj = in.captionButtonWidth;
    // Integer division: a width of 18 becomes 18 - 6 = 12.
    if (!in.hasSystemMenu) adj -= adj / 3;

    int spare = (in.reference.right - in.reference.left) - in.width;
    // A dialog larger than its parent counts as having no spare room, so it is not moved further
    // left by half the excess.
    if (spare <= 0) spare = 0;
    int x = in.reference.left + spare / 2 - adj;
    // With x = 232, a width of 300 and a screen 500 wide, the right edge would be 532, so x
    // becomes 200.
    if (x + in.width > in.screenWidth) {
        x = in.screenWidth - in.width;
        // A dialog wider than the screen starts at 0, which keeps its left part visible.
        if (x < 0) x = 0;
    }

    spare = (in.reference.bottom - in.reference.top) - in.height;
    if (spare <= 0) spare = 0;
    int y = in.reference.top + spare / 3;
    if (y + in.height > in.screenHeight) {
        y = in.screenHeight - in.height;
        if (y < 0) y = 0;
    }
    return {x, y};
}

void CenterDialogOnParent(HWND dialog) {
    HWND parent = GetParent(dialog);
    if (!parent) parent = GetDesktopWindow();

    DialogPlacementInput in{};
    GetClientRect(parent, &in.reference);
    POINT topLeft{in.reference.left, in.reference.top}, bottomRight{in.reference.right, in.reference.bottom};
    // GetClientRect answers relative to the parent's own client origin, so both corners are
    // converted before they are compared with the screen size.
    ClientToScreen(parent, &topLeft);
    ClientToScreen(parent, &bottomRight);
    in.reference = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};

    in.hasSystemMenu = (static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)) & WS_SYSMENU) != 0;
    in.captionButtonWidth = GetSystemMetrics(SM_CXSIZE);
    RECT own{};
    GetWindowRect(dialog, &own);
    in.width = own.right - own.left;
    in.height = own.bottom - own.top;
    in.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    in.screenHeight = GetSystemMetrics(SM_CYSCREEN);

    const POINT at = DialogOriginOnParent(in);
    SetWindowPos(dialog, nullptr, at.x, at.y, in.width, in.height, SWP_NOZORDER);
}
