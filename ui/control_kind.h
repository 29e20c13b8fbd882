// What a dialog's control is, as the keyboard and screen readers treat it: a choice (a button of
// the template, check box or radio button) or anything else.
#pragma once

#include <windows.h>

namespace ui {

enum class ControlKind { kOther, kCheckBox, kRadioButton };

inline ControlKind KindOf(HWND control) {
    wchar_t className[16] = L"";
    ::GetClassNameW(control, className, 16);
    if (::lstrcmpiW(className, L"Button") != 0) return ControlKind::kOther;
    switch (::GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) {
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return ControlKind::kRadioButton;
        default:
            return ControlKind::kCheckBox;
    }
}

}  // namespace ui
