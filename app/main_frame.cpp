#include "app/main_frame.h"

#include <cstring>
#include <memory>

#include "app/mail_delivery.h"
#include "app/pellacor_app.h"
#include "app/pipe_packet.h"
#include "app/pipe_server.h"
#include "common/messages.h"

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& cs) {
    cs.lpszClass = g_className.c_str();
    return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMainFrame::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                          int y, int width, int height, HWND parent, HMENU menu, LPVOID param) {
    CPellacorApp::LogTrace(L"CMainFrame::CreateEx: Entry", 0);
    CREATESTRUCTW cs = MakeCreateStruct(exStyle, className, windowName, style, x, y, width, height,
                                        parent, menu, param);
    CPellacorApp::LogTrace(L"CMainFrame::CreateEx: calling PreCreateWindow", 0);
    if (!PreCreateWindow(cs)) {
        CPellacorApp::LogTrace(L"CMainFrame::CreateEx: PreCreateWindow failed", 0);
        PostNcDestroy();
        return FALSE;
    }
    CPellacorApp::LogTrace(L"CMainFrame::CreateEx: return from PreCreateWindow", 0);

    HookWindowCreate(this);
    CPellacorApp::LogTrace(L"CMainFrame::CreateEx: Before Win32 CreateWindowEx", 0);
    HWND hwnd =
        ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx,
                          cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    CPellacorApp::LogTrace(L"CMainFrame::CreateEx: After Win32 CreateWindowEx", 0);
    if (!UnhookWindowCreate()) PostNcDestroy();  // no window was ever attached: clean up
    if (hwnd == nullptr) return FALSE;
    CPellacorApp::LogTrace(L"CMainFrame::CreateEx: Exit before last assert", 0);
    CPellacorApp::LogTrace(L"CMainFrame::CreateEx: Exit", 0);
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCTW cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    g_mainWindow = m_hWnd;
    // The thread gets its own copy of the pipe name: the window handle stays the only thing
    // the threads share.
    auto pipeName = std::make_unique<std::wstring>(SessionPipeName());
    HANDLE thread = ::CreateThread(nullptr, 0, &PipeServerThread, pipeName.get(), 0, nullptr);
    if (thread == nullptr) return -1;
    pipeName.release();
    ::CloseHandle(thread);
    return 0;
}

BOOL CMainFrame::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
        case UM_JOBPACKET:
            *result = OnJobPacket(wParam, lParam);
            return TRUE;
        case WM_COPYDATA:
            *result = OnCopyData(wParam, lParam);
            return TRUE;
        case UM_SENDMAIL:
            *result = OnSendMail(wParam, lParam);
            return TRUE;
        default:
            return CFrameWnd::OnWndMsg(message, wParam, lParam, result);
    }
}

LRESULT CMainFrame::OnJobPacket(WPARAM, LPARAM lParam) {
    if (lParam == 0) return 0;
    PipePacket packet;
    std::memcpy(&packet, reinterpret_cast<const void*>(lParam), sizeof packet);
    // No job queue yet: every command is refused.
    return 0;
}

LRESULT CMainFrame::OnCopyData(WPARAM, LPARAM lParam) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data == nullptr || data->cbData != kPipePacketSize || data->lpData == nullptr) return 0;
    PipePacket packet;
    std::memcpy(&packet, data->lpData, sizeof packet);
    return 0;
}

LRESULT CMainFrame::OnSendMail(WPARAM, LPARAM lParam) {
    return mail::DeliverRequest(reinterpret_cast<CLumoInfoPacket*>(lParam));
}
