// The progress animation control of the destination dialog: an animation control that plays the
// clip drawn for the window's display scale. Asked to open a clip by resource id, it opens the
// one made for its scale when the program has it (see ui::PictureIdForDpi).
#pragma once

#include <windows.h>

#include "framework/wnd.h"

class CScaledAnimation : public CWnd {
public:
    // The scale to play at; a clip already playing is opened again at the new scale.
    void SetDpi(int dpi);

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    int dpi_ = 96;
    HINSTANCE clipInstance_ = nullptr;
    UINT clipId_ = 0;  // the 100% clip open now, 0 when none
};
