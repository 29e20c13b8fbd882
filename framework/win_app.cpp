/*
 * Keeps one current application object and drives the program from start to exit. AfxWinMain
 * records the instance and thread, then calls InitInstance and Run. Run does idle work while the
 * queue is empty and pumps messages until WM_QUIT or a failed GetMessage. ExitInstance then turns
 * the last message into the exit code. Before translation, each message is offered to the window
 * objects from its target up to its top-level window.
 */
#include "framework/win_app.h"

#include "framework/wnd.h"

namespace {
CWinApp* currentApp = nullptr;
}

CWinApp* AfxGetApp() {
    return currentApp;
}

HINSTANCE AfxGetInstanceHandle() {
    return currentApp != nullptr && currentApp->m_hInstance != nullptr
               ? currentApp->m_hInstance
               : ::GetModuleHandleW(nullptr);
}

CWinApp::CWinApp() {
    // The most recently built object becomes current; the destructor clears it only if it is still
    // current.
    currentApp = this;
    m_hInstance = ::GetModuleHandleW(nullptr);
    m_threadId = ::GetCurrentThreadId();
}

CWinApp::~CWinApp() {
    if (currentApp == this) currentApp = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    // After WM_QUIT this is the PostQuitMessage code, and after a failed GetMessage it is -1. It
    // is 0 when InitInstance failed before any message was read.
    return static_cast<int>(m_msgCur.wParam);
}

BOOL CWinApp::OnIdle(LONG) {
    return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) {
    for (HWND hwnd = msg->hwnd; hwnd != nullptr; hwnd = ::GetParent(hwnd)) {
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        if (wnd != nullptr && wnd->PreTranslateMessage(msg)) return TRUE;
        // Stops at the top-level window so the message is never offered to that window's owner.
        if ((::GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) == 0) break;
    }
    return FALSE;
}

BOOL CWinApp::PumpMessage() {
    BOOL got = ::GetMessageW(&m_msgCur, nullptr, 0, 0);
    if (got == 0) return FALSE;  // WM_QUIT
    if (got == -1) {
        // Only an invalid argument makes GetMessage fail; looping on it would spin forever.
        m_msgCur.wParam = static_cast<WPARAM>(-1);
        return FALSE;
    }
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageW(&m_msgCur);
    }
    return TRUE;
}

int CWinApp::Run() {
    for (;;) {
        MSG peek;
        LONG idleCount = 0;
        // The count restarts at 0 before each message. The default OnIdle returns FALSE, so it
        // runs once and GetMessage then blocks.
        while (!::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE) && OnIdle(idleCount++)) {
        }
        if (!PumpMessage()) return ExitInstance();
    }
}

void CWinApp::OnAppExit() {
    // If OnClose destroys the main window, OnNcDestroy posts the quit message.
    if (m_pMainWnd != nullptr) m_pMainWnd->SendMessage(WM_CLOSE);
}

int AfxWinMain(HINSTANCE instance) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return -1;
    app->m_hInstance = instance;
    app->m_threadId = ::GetCurrentThreadId();
    try {
        if (!app->InitInstance()) {
            // Destroys a main window that was created before InitInstance failed.
            if (app->m_pMainWnd != nullptr) app->m_pMainWnd->DestroyWindow();
            return app->ExitInstance();
        }
        return app->Run();
    } catch (...) {
        // An exception skips ExitInstance.
        return -1;
    }
}
