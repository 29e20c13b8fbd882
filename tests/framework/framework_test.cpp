// Dialogs from templates, data exchange with limits, passing on the current message, and what
// the sender of a message sees when its handler throws.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>

#include "framework/dialog.h"
#include "framework/frame_wnd.h"
#include "framework/framework_res.h"
#include "framework/message_box.h"
#include "framework/win_app.h"
#include "tests/support/message_box_answerer.h"

namespace {
// While set, every allocation fails, as when memory has run out.
std::atomic<bool> failAllocations{false};
}  // namespace

void* operator new(std::size_t size) {
    if (failAllocations) throw std::bad_alloc();
    if (void* p = ::HeapAlloc(::GetProcessHeap(), 0, size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p != nullptr) ::HeapFree(::GetProcessHeap(), 0, p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

class NameDialog : public CDialog {
public:
    NameDialog() : CDialog(200) {}
    std::wstring name = L"abc";
    int initCalls = 0;
    bool okOnInit = false;

protected:
    BOOL OnInitDialog() override {
        ++initCalls;
        CDialog::OnInitDialog();
        if (okOnInit) PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, 201, name);
        DDV_MaxChars(dx, name, 5);
    }
};

class Framework : public ::testing::Test {
protected:
    CWinApp app;
    void SetUp() override { app.m_appName = L"Framework test"; }
};

TEST_F(Framework, ModelessDialogExchangesAndEnforcesTheLimit) {
    NameDialog dialog;
    ASSERT_TRUE(dialog.Create(200));
    EXPECT_EQ(dialog.initCalls, 1);
    EXPECT_EQ(CWnd::FromHandlePermanent(dialog.m_hWnd), &dialog);
    HWND edit = dialog.GetDlgItem(201);
    wchar_t shown[16] = L"";
    ::GetWindowTextW(edit, shown, 16);
    EXPECT_STREQ(shown, L"abc");
    EXPECT_EQ(::SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 5);

    // Text set by the program can pass the limit; reading it back must refuse it.
    ::SetWindowTextW(edit, L"abcdefgh");
    testing_support::MessageBoxAnswerer answer;
    EXPECT_FALSE(dialog.UpdateData(TRUE));
    EXPECT_EQ(answer.WaitForText(), L"Please enter no more than 5 characters.");
    EXPECT_EQ(::GetFocus(), edit);

    ::SetWindowTextW(edit, L"abcde");
    EXPECT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.name, L"abcde");

    HWND hwnd = dialog.m_hWnd;
    ASSERT_TRUE(dialog.DestroyWindow());
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

TEST_F(Framework, ModelessDialogTakesEscapeThroughTheMessageLoop) {
    struct EscapeDialog : NameDialog {
        bool cancelled = false;
        void OnCancel() override { cancelled = true; }
    } dialog;
    ASSERT_TRUE(dialog.Create(200));
    dialog.ShowWindow(SW_SHOW);
    ::SetFocus(dialog.GetDlgItem(201));
    ::PostMessageW(dialog.GetDlgItem(201), WM_KEYDOWN, VK_ESCAPE, 0);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && app.PumpMessage()) {
    }
    EXPECT_TRUE(dialog.cancelled);
    dialog.DestroyWindow();
}

TEST_F(Framework, ModalDialogEndsWithTheButtonAndReadsTheControls) {
    NameDialog dialog;
    dialog.okOnInit = true;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.initCalls, 1);
    EXPECT_EQ(dialog.name, L"abc");
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(Framework, DefaultPassesOnTheMessageBeingHandled) {
    // The handler sends other messages to the same window before passing its own one on.
    struct Titled : CWnd {
        LRESULT lengthSeen = -1;
        BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
            if (message != WM_SETTEXT) return CWnd::OnWndMsg(message, wParam, lParam, result);
            lengthSeen = SendMessage(WM_GETTEXTLENGTH);
            *result = Default();
            return TRUE;
        }
    } window;
    ASSERT_TRUE(window.CreateEx(0, L"STATIC", L"old", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    ::SetWindowTextW(window.m_hWnd, L"new title");
    EXPECT_EQ(window.lengthSeen, 3);
    EXPECT_EQ(window.GetWindowText(), L"new title");
    window.DestroyWindow();
}

// A handler that throws fails its message the way the sender reads failure: the window is not
// made, a frame deletes itself, a dialog ends before it shows.
TEST_F(Framework, HandlerThatThrowsFailsItsMessage) {
    struct Failing : CWnd {
        UINT failOn = 0;
        int OnCreate(LPCREATESTRUCTW cs) override {
            if (failOn == WM_CREATE) throw std::runtime_error("OnCreate failed");
            return CWnd::OnCreate(cs);
        }
        BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
            if (message == WM_NCCREATE && failOn == WM_NCCREATE) throw std::bad_alloc();
            return CWnd::OnWndMsg(message, wParam, lParam, result);
        }
    };
    for (UINT message : {WM_NCCREATE, WM_CREATE}) {
        Failing window;
        window.failOn = message;
        EXPECT_FALSE(window.CreateEx(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr))
            << message;
        EXPECT_EQ(window.m_hWnd, nullptr) << message;
    }

    struct FailingFrame : CFrameWnd {
        bool* deleted;
        explicit FailingFrame(bool* d) : deleted(d) {}
        ~FailingFrame() override { *deleted = true; }
        int OnCreate(LPCREATESTRUCTW) override { throw std::runtime_error("OnCreate failed"); }
    };
    bool deleted = false;
    EXPECT_FALSE((new FailingFrame(&deleted))->LoadFrame(300, WS_OVERLAPPEDWINDOW));
    EXPECT_TRUE(deleted);

    struct FailingDialog : NameDialog {
        BOOL OnInitDialog() override { throw std::runtime_error("OnInitDialog failed"); }
    };
    FailingDialog modal, modeless;
    testing_support::MessageBoxAnswerer closeShownDialogs(IDCANCEL);  // none should show
    EXPECT_EQ(modal.DoModal(), -1);
    EXPECT_FALSE(modeless.Create(200));
    EXPECT_EQ(modeless.m_hWnd, nullptr);
    EXPECT_EQ(::FindWindowW(L"#32770", L"Framework test"), nullptr);
}

// A window the framework has no memory to record is refused while it is being made: creation
// fails as a whole, nothing unwinds through the system's hook chain, and the next one works.
TEST_F(Framework, WindowThatCannotBeRecordedIsNotCreated) {
    CWnd window;
    failAllocations = true;
    BOOL created = window.CreateEx(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    failAllocations = false;
    EXPECT_FALSE(created);
    EXPECT_EQ(window.m_hWnd, nullptr);

    ASSERT_TRUE(window.CreateEx(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(CWnd::FromHandlePermanent(window.m_hWnd), &window);
    window.DestroyWindow();
}

TEST_F(Framework, MessageBoxShowsStringTableText) {
    testing_support::MessageBoxAnswerer answer(IDOK);
    EXPECT_EQ(AfxMessageBox(AFX_IDP_PARSE_STRING_SIZE), IDOK);
    EXPECT_EQ(answer.WaitForText(), L"Please enter no more than %1 characters.");
    EXPECT_EQ(fw::FormatString1(L"no more than %1 characters", L"255"),
              L"no more than 255 characters");
}

}  // namespace
