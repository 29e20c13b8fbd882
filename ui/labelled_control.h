// A control whose label the dialog draws in its picture: a radio button or check box that paints
// only its box over the picture, or an edit box. It keeps its label (with its access key, as
// "&E-mail") for screen readers, which read it as the control's name, and for the dialog, which
// moves to it on Alt and the key. The box is drawn at the window's display scale, with a focus
// rectangle around it while the control has the keyboard focus.
#pragma once

#include <windows.h>

#include <string>

#include "framework/wnd.h"
#include "ui/control_kind.h"

class CLabelledControl : public CWnd {
public:
    // Takes over `control`'s messages; the object goes with the window. Null when the control
    // is missing or already taken.
    static CLabelledControl* Attach(HWND control, const wchar_t* label);

    const std::wstring& label() const { return label_; }
    // Goes to the control as the dialog manager goes to one through its access key: a radio
    // button is chosen, a check box toggled, an edit box's text selected.
    void Activate();

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void PostNcDestroy() override { delete this; }

private:
    explicit CLabelledControl(const wchar_t* label) : label_(label) {}
    bool IsChoice() const { return kind_ != ui::ControlKind::kOther; }
    long Role() const;
    void Paint(HDC dc) const;

    ui::ControlKind kind_ = ui::ControlKind::kOther;
    std::wstring label_;
};
