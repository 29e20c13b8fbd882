// What a screen reader is told of a control the system cannot describe by itself: a picture
// button, a choice whose label is drawn in the dialog's picture, an edit box without a label
// control. The object answers with the given role and name and takes everything else (place,
// parent, navigation) from the system's own object for the window.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

struct AccessibleInfo {
    long role = 0;      // ROLE_SYSTEM_PUSHBUTTON, ROLE_SYSTEM_RADIOBUTTON, ...
    std::wstring name;  // with its access key marked by "&", as a label is written
};

// The access key of a label ("&E-mail" -> L'E'), or 0 when it has none ("&&" is a plain "&").
wchar_t AccessKeyOf(const std::wstring& label);
// The label as read aloud: "&E-mail" -> "E-mail".
std::wstring WithoutAccessKey(const std::wstring& label);

// The answer to WM_GETOBJECT for `control`: for its client object (OBJID_CLIENT) an object as
// described; for every other object 0, which lets the system answer. Never throws.
LRESULT AnswerGetObject(HWND control, WPARAM wParam, LPARAM lParam, const AccessibleInfo& info);

}  // namespace ui
