// The application object in this process: start-up, the three ways to end, what its frame takes
// from any sender, the nested pump.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/main_frame.h"
#include "app/pellacor_app.h"
#include "common/message_pump.h"
#include "common/messages.h"
#include "framework/wnd.h"
#include "pdf/pellacor_dlg.h"
#include "res/resource.h"

namespace {

TEST(AppLifecycle, EveryWayToEndRunsExitInstance) {
    struct Case {
        const wchar_t* className;
        void (*send)(HWND);
    } cases[] = {
        {L"PellacorLifecycleClose", [](HWND w) { ::PostMessageW(w, WM_CLOSE, 0, 0); }},
        {L"PellacorLifecycleExit", [](HWND w) { ::PostMessageW(w, WM_COMMAND, 0xE141, 0); }},
        {L"PellacorLifecycleQuit", [](HWND) { ::PostQuitMessage(0); }},
    };
    for (const Case& c : cases) {
        CPellacorApp app;
        app.SetWindowClassName(c.className);
        ASSERT_TRUE(app.InitInstance()) << c.className;
        HWND window = app.m_pMainWnd->m_hWnd;
        EXPECT_EQ(::FindWindowW(c.className, nullptr), window);
        EXPECT_FALSE(::IsWindowVisible(window));
        WNDCLASSW wc;
        EXPECT_TRUE(::GetClassInfoW(app.m_hInstance, c.className, &wc));

        c.send(window);
        EXPECT_EQ(app.Run(), 0) << c.className;
        EXPECT_EQ(app.classRegistered, 0);
        EXPECT_FALSE(::GetClassInfoW(app.m_hInstance, c.className, &wc)) << c.className;
        EXPECT_FALSE(::IsWindow(window));
    }
}

// While it lives, an access fault anywhere in this process ends the test program at once, with
// the address, before any other handler (or a debugger) deals with it.
class AccessFaultsEndTheTest {
public:
    AccessFaultsEndTheTest() : handler_(::AddVectoredExceptionHandler(1, &End)) {}
    ~AccessFaultsEndTheTest() {
        if (handler_ != nullptr) ::RemoveVectoredExceptionHandler(handler_);
    }
    AccessFaultsEndTheTest(const AccessFaultsEndTheTest&) = delete;
    AccessFaultsEndTheTest& operator=(const AccessFaultsEndTheTest&) = delete;
    explicit operator bool() const { return handler_ != nullptr; }

private:
    static LONG CALLBACK End(EXCEPTION_POINTERS* e) {
        const EXCEPTION_RECORD* record = e->ExceptionRecord;
        if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return EXCEPTION_CONTINUE_SEARCH;
        std::fprintf(stderr, "access fault reading %p: a foreign packet was read\n",
                     reinterpret_cast<void*>(record->ExceptionInformation[1]));
        std::fflush(stderr);
        ::TerminateProcess(::GetCurrentProcess(), 3);
        return EXCEPTION_CONTINUE_SEARCH;
    }
    PVOID handler_;
};

// A page that may not be read: what a hostile packet address points at.
class NoAccessPage {
public:
    NoAccessPage()
        : page_(::VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS)) {}
    ~NoAccessPage() {
        if (page_ != nullptr) ::VirtualFree(page_, 0, MEM_RELEASE);
    }
    NoAccessPage(const NoAccessPage&) = delete;
    NoAccessPage& operator=(const NoAccessPage&) = delete;
    LPARAM address() const { return reinterpret_cast<LPARAM>(page_); }

private:
    void* page_;
};

// Any process on the desktop can send the packet message with any address: without the token
// the pipe threads carry, the frame reads nothing and answers 0, and it stays as it was.
TEST(AppLifecycle, FrameReadsNoPacketWithoutTheToken) {
    CPellacorApp app;
    app.SetWindowClassName(L"PellacorForeignPacket");
    ASSERT_TRUE(app.InitInstance());
    HWND window = app.m_pMainWnd->m_hWnd;
    NoAccessPage page;
    ASSERT_NE(page.address(), 0);
    struct Case {
        WPARAM token;
        LPARAM packet;
    } cases[] = {
        {0, 1}, {1, 1}, {~WPARAM{0}, -1}, {0, page.address()}, {0x5EED, page.address()},
    };
    {
        AccessFaultsEndTheTest faults;
        ASSERT_TRUE(faults);
        for (const Case& c : cases) {
            EXPECT_EQ(::SendMessageW(window, UM_JOBPACKET, c.token, c.packet), 0)
                << c.token << " " << c.packet;
        }
    }
    EXPECT_TRUE(::IsWindow(window));

    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.Run(), 0);
}

TEST(AppLifecycle, NestedPumpWaitsAndPassesQuitOn) {
    CWinApp app;
    MSG stale;
    while (::PeekMessageW(&stale, nullptr, 0, 0, PM_REMOVE)) {
    }
    // Blocks while nothing is there instead of returning at once: it must not come back before
    // the message was posted. The delay only gives a pump that does not block time to show it.
    DWORD thread = ::GetCurrentThreadId();
    std::atomic<bool> posted{false};
    std::thread poster([thread, &posted] {
        ::Sleep(300);
        posted = true;
        ::PostThreadMessageW(thread, WM_APP, 0, 0);
    });
    PumpPendingMessages();
    bool returnedAfterThePost = posted;
    poster.join();
    EXPECT_TRUE(returnedAfterThePost);

    // A quit met while waiting is posted again for the main loop.
    ::PostQuitMessage(3);
    PumpPendingMessages();
    MSG msg;
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u) << "with its own exit code";
}

// The visible windows that `owner` owns.
std::vector<HWND> OwnedWindows(HWND owner) {
    struct Search {
        HWND owner;
        std::vector<HWND> found;
    } search{owner, {}};
    ::EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (::GetWindow(hwnd, GW_OWNER) == s->owner && ::IsWindowVisible(hwnd))
                s->found.push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The menu's test commands open the destination dialog without a print job and close it. The
// open command waits for the dialog's answer in the nested pump, as a job does, so a second
// thread plays the user here.
TEST(AppLifecycle, TestDialogCommandsOpenAndCloseTheDestinationDialog) {
    CPellacorApp app;
    app.SetWindowClassName(L"PellacorTestDialog");
    ASSERT_TRUE(app.InitInstance());
    auto* frame = static_cast<CMainFrame*>(app.m_pMainWnd);
    HWND window = frame->m_hWnd;
    auto waitForDialog = [window] {
        for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 10000; ::Sleep(10)) {
            std::vector<HWND> owned = OwnedWindows(window);
            if (!owned.empty()) return owned.front();
        }
        return HWND{nullptr};
    };

    // Nothing open: closing does nothing.
    ::SendMessageW(window, WM_COMMAND, IDC_MENU_CLOSE_TEST_DIALOG, 0);
    EXPECT_EQ(frame->testDialog(), nullptr);

    // Closed while the open command still waits: the wait ends, the window and the object go.
    HWND seen = nullptr;
    wchar_t name[64] = L"";
    size_t dialogsAfterSecondOpen = 0;
    std::thread user([&] {
        seen = waitForDialog();
        if (seen == nullptr) {
            ::PostMessageW(window, WM_COMMAND, IDC_MENU_CLOSE_TEST_DIALOG, 0);
            return;
        }
        ::GetDlgItemTextW(seen, IDC_FILE_NAME, name, 64);
        ::SendMessageW(window, WM_COMMAND, IDC_MENU_OPEN_TEST_DIALOG, 0);  // one is open: ignored
        dialogsAfterSecondOpen = OwnedWindows(window).size();
        ::PostMessageW(window, WM_COMMAND, IDC_MENU_CLOSE_TEST_DIALOG, 0);
    });
    ::SendMessageW(window, WM_COMMAND, IDC_MENU_OPEN_TEST_DIALOG, 0);
    user.join();
    ASSERT_NE(seen, nullptr) << "no dialog appeared";
    EXPECT_STREQ(name, L"Test Description");
    EXPECT_EQ(dialogsAfterSecondOpen, 1u);
    EXPECT_EQ(frame->testDialog(), nullptr);
    EXPECT_FALSE(::IsWindow(seen));

    // Cancelled by the user: the wait ends; the object stays until the close command.
    std::thread canceller([&] {
        if (HWND dialog = waitForDialog()) {
            ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        } else {
            ::PostMessageW(window, WM_COMMAND, IDC_MENU_CLOSE_TEST_DIALOG, 0);
        }
    });
    ::SendMessageW(window, WM_COMMAND, IDC_MENU_OPEN_TEST_DIALOG, 0);
    canceller.join();
    ASSERT_NE(frame->testDialog(), nullptr);
    EXPECT_EQ(frame->testDialog()->dialogState(), CPellacorDlg::kCancelled);
    ::SendMessageW(window, WM_COMMAND, IDC_MENU_CLOSE_TEST_DIALOG, 0);
    EXPECT_EQ(frame->testDialog(), nullptr);

    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.Run(), 0);
}

}  // namespace
