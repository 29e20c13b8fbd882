/*
 * Wraps a common-controls tooltip window. Create loads the bar classes and keeps the owner's
 * handle, AddTool registers controls by handle with resource strings, and the other calls forward
 * tooltip messages once the window exists. WindowProc lets the control answer TTM_WINDOWFROMPOINT
 * first; when that answer is the owner itself, it searches the owner's children for a disabled one
 * under the point, so disabled controls still get their tips.
 */
#include "ui/tool_tip_ctrl.h"

#include <commctrl.h>

namespace {

// The first visible but disabled child of `parent` whose rectangle holds the screen point.
HWND DisabledChildAt(HWND parent, POINT screen) {
    for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        LONG style = ::GetWindowLongW(child, GWL_STYLE);
        // Enabled children are skipped, since the control's own lookup already finds them.
        if ((style & WS_VISIBLE) == 0 || (style & WS_DISABLED) == 0) continue;
        RECT r{};
        if (::GetWindowRect(child, &r) && ::PtInRect(&r, screen)) return child;
    }
    return nullptr;
}

}  // namespace

CToolTipCtrl::~CToolTipCtrl() {
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CToolTipCtrl::Create(CWnd* owner, DWORD style) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    // Kept as a handle so that WindowProc can compare it with the control's answer; null leaves
    // the lookup unchanged.
    owner_ = owner != nullptr ? owner->m_hWnd : nullptr;
    return CreateEx(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, owner_, nullptr);
}

BOOL CToolTipCtrl::AddTool(HWND control, HINSTANCE instance, UINT stringId) {
    if (m_hWnd == nullptr || control == nullptr) return FALSE;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND;
    // With TTF_IDISHWND, uId is the control's handle and hwnd is its parent.
    tool.hwnd = ::GetParent(control);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.hinst = instance;
    // A resource ID rather than text, so the string is loaded from `instance`.
    tool.lpszText = MAKEINTRESOURCEW(stringId);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
}

void CToolTipCtrl::Activate(BOOL active) {
    if (m_hWnd != nullptr) SendMessage(TTM_ACTIVATE, active);
}

void CToolTipCtrl::RelayEvent(MSG* msg) {
    if (m_hWnd != nullptr) SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
}

HWND CToolTipCtrl::WindowFromPoint(POINT screen) {
    if (m_hWnd == nullptr) return nullptr;
    return reinterpret_cast<HWND>(
        SendMessage(TTM_WINDOWFROMPOINT, 0, reinterpret_cast<LPARAM>(&screen)));
}

LRESULT CToolTipCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TTM_WINDOWFROMPOINT && lParam != 0) {
        // The tooltip asks this both for relayed messages and when its show timer fires.
        auto under = reinterpret_cast<HWND>(CWnd::WindowProc(message, wParam, lParam));
        // Only a hit on the owner itself is refined; a hit on an enabled child is returned
        // unchanged.
        if (owner_ != nullptr && under == owner_) {
            if (HWND disabled = DisabledChildAt(owner_, *reinterpret_cast<POINT*>(lParam)))
                return reinterpret_cast<LRESULT>(disabled);
        }
        return reinterpret_cast<LRESULT>(under);
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
