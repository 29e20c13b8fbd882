// A message hook that keeps a palette realized in the window it hooks, as the system's palette
// messages ask, and repaints the window when the realization changed colours.
#pragma once

#include "ui/msg_hook.h"
#include "ui/palette.h"

class CPalMsgHandler : public CMsgHook {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The palette to realize, not owned; null or without a handle means nothing to do.
    CPalette* palette = nullptr;

protected:
    virtual void OnPaletteChanged(HWND changedBy);
    virtual BOOL OnQueryNewPalette();
    virtual void OnSetFocus(HWND lostFocus);
    // Returns how many palette entries changed.
    virtual int DoRealizePalette(BOOL foreground);
};
