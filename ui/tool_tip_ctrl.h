// The skinned dialog's tooltip window. It finds disabled controls under the cursor too: the
// system's window-from-point passes over them, so their tips would never show.
#pragma once

#include <windows.h>

#include "framework/wnd.h"

class CToolTipCtrl : public CWnd {
public:
    ~CToolTipCtrl() override;

    // A tooltip window owned by `owner`, with `style` (TTS_...) added to WS_POPUP.
    BOOL Create(CWnd* owner, DWORD style);
    // Tool `control` of the owner shows string `stringId` of `instance`.
    BOOL AddTool(HWND control, HINSTANCE instance, UINT stringId);
    void Activate(BOOL active);
    void RelayEvent(MSG* msg);
    // The window under a screen point, as the tooltip sees it.
    HWND WindowFromPoint(POINT screen);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND owner_ = nullptr;
};
