#include "app/main_frame.h"

#include <cstring>

#include "app/job_queue.h"
#include "app/job_source.h"
#include "app/mail_delivery.h"
#include "app/pellacor_app.h"
#include "app/pipe_name.h"
#include "app/pipe_server.h"
#include "common/mail_request.h"
#include "common/message_pump.h"
#include "common/messages.h"
#include "common/pipe_packet.h"
#include "pdf/pellacor_dlg.h"
#include "res/resource.h"

CMainFrame::CMainFrame(std::wstring className) : className_(std::move(className)) {}

// The test dialog's window is owned by the frame and is gone by now; open jobs were ended when
// the window went.
CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& cs) {
    cs.lpszClass = className_.c_str();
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
    // Made before the server thread exists, and handed to it with everything else it uses.
    packetToken_ = NewPacketToken();
    if (packetToken_ == 0) return -1;
    return StartPipeServer({SessionPipeName(className_), m_hWnd, packetToken_}) ? 0 : -1;
}

BOOL CMainFrame::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
        case UM_JOBPACKET:
            *result = OnJobPacket(wParam, lParam);
            return TRUE;
        case UM_JOBANSWER:
            *result = OnJobAnswer(wParam, lParam);
            return TRUE;
        case UM_CONNECTIONCLOSED:
            *result = OnConnectionClosed(wParam, lParam);
            return TRUE;
        case WM_COPYDATA:
            *result = OnCopyData(wParam, lParam);
            return TRUE;
        case UM_SENDMAIL:
            *result = OnSendMail(wParam, lParam);
            return TRUE;
        case WM_QUERYENDSESSION:
            *result = TRUE;  // nothing to ask: open jobs end without saving
            return TRUE;
        case WM_ENDSESSION:
            OnEndSession(wParam != FALSE);
            *result = 0;
            return TRUE;
        case WM_DESTROY:
            OnDestroy();
            return CFrameWnd::OnWndMsg(message, wParam, lParam, result);
        default:
            return CFrameWnd::OnWndMsg(message, wParam, lParam, result);
    }
}

// Any process can send these message numbers with any address; only our pipe threads know the
// token, and only their messages are read.
const ConnectionMessage* CMainFrame::FromPipeThread(WPARAM wParam, LPARAM lParam) const {
    const auto* message = reinterpret_cast<const ConnectionMessage*>(lParam);
    if (wParam != packetToken_ || message == nullptr || message->packet == nullptr) return nullptr;
    return message;
}

LRESULT CMainFrame::OnJobPacket(WPARAM wParam, LPARAM lParam) {
    const ConnectionMessage* message = FromPipeThread(wParam, lParam);
    if (message == nullptr) return 0;
    // The job queue gets a copy of its own: the sender's buffer is lent for this call only.
    PipePacket packet;
    std::memcpy(&packet, message->packet, sizeof packet);
    return DispatchJobPacket(*this, packet, message->source);
}

LRESULT CMainFrame::OnJobAnswer(WPARAM wParam, LPARAM lParam) {
    const ConnectionMessage* message = FromPipeThread(wParam, lParam);
    if (message == nullptr) return 0;
    return CollectAnswer(*this, message->source.connection, message->packet->jobId);
}

LRESULT CMainFrame::OnConnectionClosed(WPARAM wParam, LPARAM lParam) {
    if (wParam != packetToken_) return 0;
    EndConnectionJobs(jobList, static_cast<uint32_t>(lParam));
    return 0;
}

LRESULT CMainFrame::OnCopyData(WPARAM, LPARAM lParam) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data == nullptr || data->cbData != kPipePacketSize || data->lpData == nullptr) return 0;
    // The system's copy may sit at any alignment.
    PipePacket packet;
    std::memcpy(&packet, data->lpData, sizeof packet);
    return DispatchJobPacket(*this, packet, JobSource{});
}

// The session ends once every program has answered this: open jobs end here, as on any other
// ending, and the program with them.
void CMainFrame::OnEndSession(bool ending) {
    if (!ending) return;
    EndOpenJobs(jobList);
    DestroyWindow();
}

// Jobs still open end with the frame, while their dialogs' owner is still there: a job waiting
// for its user, or one between pages, releases its document and temporary image.
void CMainFrame::OnDestroy() {
    EndOpenJobs(jobList);
}

LRESULT CMainFrame::OnSendMail(WPARAM, LPARAM lParam) {
    // Only a request the dialog posted is read; any other process can post this message.
    return mail::DeliverRequest(mail::TakeRequest(lParam).release());
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case IDC_MENU_OPEN_TEST_DIALOG:
            OnOpenTestDialog();
            return TRUE;
        case IDC_MENU_CLOSE_TEST_DIALOG:
            OnCloseTestDialog();
            return TRUE;
        default:
            return CFrameWnd::OnCommand(wParam, lParam);
    }
}

// The destination dialog without a print job, to look at and to try: it waits here, as a job's
// dialog waits in the job queue, until the user has answered it.
void CMainFrame::OnOpenTestDialog() {
    if (testDialog_) return;
    testDialog_ = std::make_unique<CPellacorDlg>(this);
    testDialog_->SetFileName(L"Test Description");
    if (!testDialog_->Create()) {
        testDialog_.reset();
        return;
    }
    CPellacorDlg* dialog = testDialog_.get();
    dialog->ShowWindow(SW_SHOW);
    // The nested pump may close the dialog (134), the frame itself, or the program: stop waiting
    // then, without touching what is gone.
    const HWND self = m_hWnd;
    MSG quit;
    while (::IsWindow(self) && testDialog_.get() == dialog && dialog->dialogState() == 0 &&
           !::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
        PumpPendingMessages();
}

void CMainFrame::OnCloseTestDialog() {
    if (!testDialog_) return;  // nothing open: nothing to close
    std::unique_ptr<CPellacorDlg> dialog = std::move(testDialog_);
    if (::IsWindow(dialog->m_hWnd)) dialog->DestroyWindow();
}
