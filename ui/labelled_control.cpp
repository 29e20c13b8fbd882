#include "ui/labelled_control.h"

#include <oleacc.h>

#include <memory>

#include "framework/handles.h"
#include "ui/accessible_object.h"
#include "ui/dialog_geometry.h"
#include "ui/display_scale.h"
#include "ui/redraw.h"

namespace {

// The box of a radio button or check box at 100% display scale, in pixels.
constexpr int kBoxSize = 13;

}  // namespace

CLabelledControl* CLabelledControl::Attach(HWND control, const wchar_t* label) {
    if (control == nullptr || CWnd::FromHandlePermanent(control) != nullptr) return nullptr;
    std::unique_ptr<CLabelledControl> object(new CLabelledControl(label));
    if (!object->SubclassWindow(control)) return nullptr;
    object->kind_ = ui::KindOf(control);  // its class and type stay what the template made
    return object.release();  // the window owns it now; it draws itself when next painted
}

long CLabelledControl::Role() const {
    switch (kind_) {
        case ui::ControlKind::kRadioButton:
            return ROLE_SYSTEM_RADIOBUTTON;
        case ui::ControlKind::kCheckBox:
            return ROLE_SYSTEM_CHECKBUTTON;
        default:
            return ROLE_SYSTEM_TEXT;
    }
}

void CLabelledControl::Activate() {
    HWND dialog = ::GetParent(m_hWnd);
    ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_hWnd), TRUE);
    if (IsChoice()) {
        ::SendMessageW(m_hWnd, BM_CLICK, 0, 0);
    } else {
        ::SendMessageW(m_hWnd, EM_SETSEL, 0, -1);
    }
}

void CLabelledControl::Paint(HDC dc) const {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int size = kBoxSize * ui::WindowDpi(m_hWnd) / ui::kDesignDpi;
    const int top = (client.bottom - size) / 2;
    RECT box{0, top, size, top + size};
    const LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    const LRESULT state = ::SendMessageW(m_hWnd, BM_GETSTATE, 0, 0);
    UINT kind = Role() == ROLE_SYSTEM_RADIOBUTTON ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (state & BST_CHECKED) kind |= DFCS_CHECKED;
    if (state & BST_PUSHED) kind |= DFCS_PUSHED;
    if (style & WS_DISABLED) kind |= DFCS_INACTIVE;
    ::DrawFrameControl(dc, &box, DFC_BUTTON, kind);
    // Like the system's own controls, the focus shows once the keyboard is in use.
    if (::GetFocus() == m_hWnd &&
        !(::SendMessageW(m_hWnd, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
        ::InflateRect(&box, 2, 2);
        ::SetTextColor(dc, RGB(0, 0, 0));
        ::SetBkColor(dc, RGB(255, 255, 255));
        ::DrawFocusRect(dc, &box);
    }
}

BOOL CLabelledControl::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_GETOBJECT) {
        *result = ui::AnswerGetObject(m_hWnd, wParam, lParam, {Role(), label_});
        if (*result != 0) return TRUE;
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    if (!IsChoice()) return CWnd::OnWndMsg(message, wParam, lParam, result);
    switch (message) {
        case WM_ERASEBKGND:
            *result = 1;  // transparent: the dialog has drawn what lies beneath
            return TRUE;
        case WM_PAINT: {
            fw::ScopedPaint paint(m_hWnd);
            if (paint.get() != nullptr) Paint(paint.get());
            *result = 0;
            return TRUE;
        }
        case WM_PRINTCLIENT:
            Paint(reinterpret_cast<HDC>(wParam));
            *result = 0;
            return TRUE;
        case BM_SETCHECK:
        case BM_SETSTATE:
        case BM_CLICK:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
        case WM_UPDATEUISTATE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_KEYDOWN:
        case WM_KEYUP: {
            // The system's button draws some of these at once, with its own look: drawn over.
            // A click may end the dialog and this object with it.
            HWND hwnd = m_hWnd;
            *result = Default();
            if (::IsWindow(hwnd)) ui::RedrawBeneath(hwnd);
            return TRUE;
        }
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
