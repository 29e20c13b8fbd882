/*
 * Catches the animation control's request to open a clip by resource id and sends the original
 * procedure the id picked for the current scale. It keeps the 100% id, so a change of scale can
 * reopen and replay the clip.
 */
#include "pdf/scaled_animation.h"

#include <commctrl.h>

#include "ui/display_scale.h"

void CScaledAnimation::SetDpi(int dpi) {
    // Setting the same scale again does nothing.
    if (dpi == dpi_) return;
    dpi_ = dpi;
    // A hidden control, or one with no clip opened by id, only stores the scale for its next open.
    // A visible one reopens the clip and plays it from the first frame to the last, repeating
    // endlessly.
    if (m_hWnd == nullptr || clipId_ == 0 || !::IsWindowVisible(m_hWnd)) return;
    ::SendMessageW(m_hWnd, ACM_OPENW, reinterpret_cast<WPARAM>(clipInstance_),
                   reinterpret_cast<LPARAM>(MAKEINTRESOURCEW(clipId_)));
    ::SendMessageW(m_hWnd, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
}

BOOL CScaledAnimation::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Only integer resource ids are redirected. A file name, or a close with lParam 0, goes
    // through unchanged and clears clipId_ below.
    if (message == ACM_OPENW && lParam != 0 && IS_INTRESOURCE(lParam)) {
        auto instance = reinterpret_cast<HINSTANCE>(wParam);
        clipInstance_ = instance;
        // The id kept is the one asked for, not the one substituted, so a later SetDpi can choose
        // again.
        clipId_ = LOWORD(lParam);
        UINT id = ui::PictureIdForDpi(instance, clipId_, dpi_, L"AVI");
        *result = ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam,
                                    reinterpret_cast<LPARAM>(MAKEINTRESOURCEW(id)));
        return TRUE;
    }
    if (message == ACM_OPENW) clipId_ = 0;
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
