// Redrawing a control that draws no background of its own.
#pragma once

#include <windows.h>

namespace ui {

// What lies beneath `control` in its parent (the dialog's picture, a picture control) is drawn
// again, then the control over it, so nothing of an earlier look stays behind. `flags` adds to
// the redraw, as RDW_UPDATENOW does for a redraw that cannot wait for the message loop.
inline void RedrawBeneath(HWND control, UINT flags = 0) {
    HWND parent = ::GetParent(control);
    RECT area{};
    ::GetWindowRect(control, &area);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
    ::RedrawWindow(parent, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | flags);
}

}  // namespace ui
