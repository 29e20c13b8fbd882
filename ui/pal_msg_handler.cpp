/*
 * Sends the three palette messages of the hooked window to virtual handlers and every other
 * message down the hook chain. Each handler ends in DoRealizePalette, which selects the palette
 * into a window DC, realizes it and repaints the window when entries changed.
 */
#include "ui/pal_msg_handler.h"

#include "framework/handles.h"

LRESULT CPalMsgHandler::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETFOCUS:
            OnSetFocus(reinterpret_cast<HWND>(wParam));
            return 0;
        case WM_QUERYNEWPALETTE:
            // TRUE tells the system that this window realizes a palette.
            return OnQueryNewPalette();
        case WM_PALETTECHANGED:
            OnPaletteChanged(reinterpret_cast<HWND>(wParam));
            return 0;
        default:
            return CMsgHook::WindowProc(message, wParam, lParam);
    }
}

void CPalMsgHandler::OnPaletteChanged(HWND changedBy) {
    // Our own realization announced itself: realizing again would loop.
    if (IsHooked() && changedBy != hookedHandle()) DoRealizePalette(FALSE);
}

BOOL CPalMsgHandler::OnQueryNewPalette() {
    DoRealizePalette(TRUE);
    return TRUE;
}

void CPalMsgHandler::OnSetFocus(HWND) {
    if (IsHooked()) ::SetForegroundWindow(hookedHandle());
    DoRealizePalette(TRUE);
    // Lets the older hooks and the window's own procedure see the focus change too.
    Default();
}

int CPalMsgHandler::DoRealizePalette(BOOL foreground) {
    if (palette == nullptr || palette->GetSafeHandle() == nullptr || !IsHooked()) return 0;
    HWND hwnd = hookedHandle();
    fw::ScopedWindowDc dc(hwnd);
    if (!dc) return 0;
    fw::ScopedSelectPalette selected(dc.get(), palette->GetSafeHandle(), !foreground);
    UINT realized = ::RealizePalette(dc.get());
    // GDI_ERROR counts as no change, so the caller gets 0 and nothing is repainted.
    int changed = realized == GDI_ERROR ? 0 : static_cast<int>(realized);
    if (changed > 0) ::InvalidateRect(hwnd, nullptr, TRUE);
    return changed;
}
