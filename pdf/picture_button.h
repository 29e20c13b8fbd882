// The program's picture button, the window class "PellacorPictureButton": a push button that
// shows a picture for each of its states (normal, hot, pressed, disabled, focused) with its label
// drawn over it. Dialog templates use it as a custom control. It behaves as a push button: a tab
// stop that Space, Enter and BM_CLICK click, its label is its window text (with its access key,
// as "&Create", which the dialog manager reads), screen readers hear a push button of that name,
// and it tells its parent of a click with WM_COMMAND/BN_CLICKED and its id.
//
// Its pictures are given with BM_SETIMAGE (IMAGE_BITMAP: kFaces frames side by side, in the
// order of Face; not owned). kSetSymbol (lParam: a string, copied) draws a symbol instead of the
// label on a button too small for words; the label stays the window text.
#pragma once

#include <windows.h>

#include <string>

#include "framework/wnd.h"

class CPictureButton : public CWnd {
public:
    enum Face { kNormal, kHot, kPressed, kDisabled, kFocused, kFaces };
    static constexpr UINT kSetSymbol = WM_USER + 1;
    static constexpr const wchar_t* kClassName = L"PellacorPictureButton";

    // Registers the class for `instance` once; FALSE when it cannot be registered.
    static BOOL Register(HINSTANCE instance);
    static Face FaceFor(bool enabled, bool pressed, bool hot, bool focused);

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // Each window owns its object: it goes with the window.
    void PostNcDestroy() override { delete this; }

private:
    friend LRESULT CALLBACK PictureButtonClassProc(HWND, UINT, WPARAM, LPARAM);
    CPictureButton() = default;

    void Draw(HDC dc) const;
    void SetPressed(bool pressed);
    void StartTrackingMouse();
    // Tells the parent; the window may be gone when this returns.
    void Click();

    HBITMAP faces_ = nullptr;
    HFONT font_ = nullptr;
    std::wstring symbol_;
    bool hot_ = false;
    bool pressed_ = false;
    bool mouseDown_ = false;
    bool spaceDown_ = false;
};
