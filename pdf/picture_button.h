// A push button that shows a picture for each of its states (normal, hot, pressed, disabled,
// focused) with its label drawn over it. It stays a real button: a tab stop, Space and BM_CLICK
// click it, its label is its window text for screen readers, and its clicks reach the dialog as
// BN_CLICKED like any button's. The template gives it BS_OWNERDRAW; the dialog hands it the
// WM_DRAWITEM it receives for it.
#pragma once

#include <windows.h>

#include "framework/wnd.h"

class CPictureButton : public CWnd {
public:
    enum Face { kNormal, kHot, kPressed, kDisabled, kFocused, kFaces };

    // `faces`: a picture of kFaces frames side by side, in the order of Face; not owned.
    // `symbol`, when given, is drawn instead of the label (a button too small for words); the
    // label stays the window text.
    BOOL Bind(HWND button, HBITMAP faces, const wchar_t* symbol = nullptr);
    void Draw(const DRAWITEMSTRUCT& item) const;
    static Face FaceFor(UINT itemState, bool hot);

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    HBITMAP faces_ = nullptr;
    const wchar_t* symbol_ = nullptr;
    bool hot_ = false;
};
