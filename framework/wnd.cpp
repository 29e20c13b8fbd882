#include "framework/wnd.h"

#include <unordered_map>
#include <utility>

#include "framework/current_message.h"
#include "framework/handles.h"
#include "framework/win_app.h"

namespace {

thread_local std::unordered_map<HWND, CWnd*> handleMap;
thread_local CWnd* windowBeingCreated = nullptr;
thread_local fw::UniqueWindowsHook creationHook;

// What the sender of `message` reads as failure. WM_INITDIALOG has none: FrameworkDlgProc ends
// a dialog whose initialisation threw.
LRESULT FailureResult(UINT message) {
    switch (message) {
        case WM_CREATE:
            return -1;  // the window is destroyed and CreateWindowEx returns null
        case WM_NCCREATE:
            return FALSE;
        default:
            return 0;
    }
}

}  // namespace

LRESULT CALLBACK CreationHookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && windowBeingCreated != nullptr) {
        HWND hwnd = reinterpret_cast<HWND>(wParam);
        try {
            windowBeingCreated->Attach(hwnd);
        } catch (...) {
            // No room to record the window: refuse it, so that its creation fails as a whole and
            // the creator, still holding its object, cleans up.
            return 1;
        }
        CWnd* wnd = std::exchange(windowBeingCreated, nullptr);
        wnd->m_pfnSuper = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameworkWndProc)));
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK FrameworkWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (wnd == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    fw::ScopedCurrentMessage current(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    try {
        result = wnd->WindowProc(message, wParam, lParam);
    } catch (...) {
        // Nothing may unwind into the system's dispatcher; the sender sees the message fail.
        result = FailureResult(message);
    }
    // After WM_NCDESTROY the object may be gone (frames delete themselves): use nothing of it.
    return result;
}

CWnd::~CWnd() {
    if (m_hWnd != nullptr) {
        // An object that dies before its window: the window must not call into freed memory.
        UnsubclassWindow();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    auto it = handleMap.find(hwnd);
    return it == handleMap.end() ? nullptr : it->second;
}

void CWnd::Attach(HWND hwnd) {
    handleMap[hwnd] = this;  // first: when it throws, nothing has changed
    m_hWnd = hwnd;
}

HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    if (hwnd != nullptr) handleMap.erase(hwnd);
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (hwnd == nullptr || m_hWnd != nullptr || FromHandlePermanent(hwnd) != nullptr) return FALSE;
    Attach(hwnd);
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameworkWndProc)));
    return TRUE;
}

HWND CWnd::UnsubclassWindow() {
    if (m_hWnd == nullptr) return nullptr;
    // Put the previous procedure back only while ours is still the window's procedure: a later
    // subclasser owns the chain above us.
    if (m_pfnSuper != nullptr &&
        ::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&FrameworkWndProc))
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

void CWnd::HookWindowCreate(CWnd* wnd) {
    windowBeingCreated = wnd;
    if (!creationHook)
        creationHook.reset(
            ::SetWindowsHookExW(WH_CBT, &CreationHookProc, nullptr, ::GetCurrentThreadId()));
}

BOOL CWnd::UnhookWindowCreate() {
    creationHook.reset();
    BOOL consumed = windowBeingCreated == nullptr;
    windowBeingCreated = nullptr;
    return consumed;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW&) {
    return TRUE;
}

CREATESTRUCTW CWnd::MakeCreateStruct(DWORD exStyle, LPCWSTR className, LPCWSTR windowName,
                                     DWORD style, int x, int y, int width, int height, HWND parent,
                                     HMENU menu, LPVOID param) {
    CREATESTRUCTW cs{};
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = style;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.hwndParent = parent;
    cs.hMenu = menu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = param;
    return cs;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, LPVOID param) {
    CREATESTRUCTW cs = MakeCreateStruct(exStyle, className, windowName, style, x, y, width, height,
                                        parent, menu, param);
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    HookWindowCreate(this);
    HWND hwnd =
        ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx,
                          cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    if (!UnhookWindowCreate()) PostNcDestroy();
    return hwnd != nullptr;
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

BOOL CWnd::DestroyWindow() {
    return m_hWnd != nullptr && ::DestroyWindow(m_hWnd);
}

LRESULT CWnd::Default() {
    const MSG* msg = fw::GetCurrentMessage();
    return DefWindowProc(msg->message, msg->wParam, msg->lParam);
}

std::wstring fw::WindowText(HWND hwnd) {
    int length = ::GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(hwnd, text.data(), length + 1)));
    return text;
}

std::wstring CWnd::GetWindowText() const {
    return fw::WindowText(m_hWnd);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
        case WM_CREATE:
            *result = OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam));
            return TRUE;
        case WM_COMMAND:
            return OnCommand(wParam, lParam);
        case WM_CLOSE:
            OnClose();
            return TRUE;
        case WM_NCDESTROY:
            OnNcDestroy();
            return TRUE;
        default:
            return FALSE;
    }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper != nullptr)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

int CWnd::OnCreate(LPCREATESTRUCTW) {
    return static_cast<int>(Default());
}

BOOL CWnd::OnCommand(WPARAM, LPARAM) {
    return FALSE;
}

void CWnd::OnClose() {
    Default();
}

void CWnd::OnNcDestroy() {
    // The main window's end is the end of the message loop.
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    Default();
    UnsubclassWindow();
    PostNcDestroy();
}
