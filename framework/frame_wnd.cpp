/*
 * Registers a shared default frame class on first use and creates a frame whose title, menu and
 * icon all come from one resource id. It also sends the exit and help commands to the application
 * object. LoadFrame calls CreateEx, which calls PreCreateWindow before the window exists.
 */
#include "framework/frame_wnd.h"

#include "framework/handles.h"
#include "framework/message_box.h"
#include "framework/win_app.h"

namespace {

constexpr wchar_t kDefaultFrameClass[] = L"FrameworkFrame";

}  // namespace

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTW& cs) {
    if (cs.lpszClass == nullptr) {
        WNDCLASSW wc{};
        // Only the first frame registers the class; later frames find it here and reuse it.
        if (!::GetClassInfoW(AfxGetInstanceHandle(), kDefaultFrameClass, &wc)) {
            wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
            // The creation hook in CWnd replaces this procedure with FrameworkWndProc as the
            // window is created.
            wc.lpfnWndProc = ::DefWindowProcW;
            wc.hInstance = AfxGetInstanceHandle();
            wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
            wc.lpszClassName = kDefaultFrameClass;
            if (!::RegisterClassW(&wc)) return FALSE;
        }
        cs.lpszClass = kDefaultFrameClass;
    }
    // This bit is for the framework only and must not reach CreateWindowEx.
    cs.style &= ~FWS_ADDTOTITLE;
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, void*) {
    HINSTANCE instance = AfxGetInstanceHandle();
    std::wstring title = fw::LoadResString(resourceId);
    // For example, if there is no string for the id, the title becomes the program's name.
    if (title.empty() && AfxGetApp() != nullptr) title = AfxGetApp()->m_appName;
    fw::UniqueMenu menu(::LoadMenuW(instance, MAKEINTRESOURCEW(resourceId)));
    if (!CreateEx(0, nullptr, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, parent != nullptr ? parent->GetSafeHwnd() : nullptr, menu.get())) {
        // A window that was made and then failed (WM_CREATE) took its menu down with it.
        if (!::IsMenu(menu.get())) menu.release();
        return FALSE;
    }
    menu.release();  // the window's now: destroyed with it
    HICON icon = ::LoadIconW(instance, MAKEINTRESOURCEW(resourceId));
    if (icon != nullptr) {
        // The same icon is used for both the big and the small slot.
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    return TRUE;
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM) {
    CWinApp* app = AfxGetApp();
    // Any other command returns FALSE, so WindowProc sends it on to DefWindowProc.
    switch (LOWORD(wParam)) {
        case ID_APP_EXIT:
            if (app != nullptr) app->OnAppExit();
            return TRUE;
        case ID_HELP:
            if (app != nullptr) app->OnHelp();
            return TRUE;
        default:
            return FALSE;
    }
}

void CFrameWnd::OnClose() {
    // The window is destroyed instead of passed to Default. That destruction ends in
    // PostNcDestroy, which deletes this frame.
    DestroyWindow();
}
