// The application object in this process: start-up, the three ways to end, the nested pump.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "app/pellacor_app.h"
#include "common/message_pump.h"
#include "framework/wnd.h"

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
        g_className = c.className;
        CPellacorApp app;
        ASSERT_TRUE(app.InitInstance()) << c.className;
        HWND window = app.m_pMainWnd->m_hWnd;
        EXPECT_EQ(window, g_mainWindow);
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

TEST(AppLifecycle, NestedPumpWaitsAndPassesQuitOn) {
    CWinApp app;
    // Blocks while nothing is there instead of returning at once.
    DWORD thread = ::GetCurrentThreadId();
    std::thread poster([thread] {
        ::Sleep(300);
        ::PostThreadMessageW(thread, WM_APP, 0, 0);
    });
    MSG stale;
    while (::PeekMessageW(&stale, nullptr, 0, 0, PM_REMOVE)) {
    }
    DWORD start = ::GetTickCount();
    PumpPendingMessages();
    DWORD waited = ::GetTickCount() - start;
    poster.join();
    EXPECT_GE(waited, 250u);

    // A quit met while waiting is posted again for the main loop.
    ::PostQuitMessage(3);
    PumpPendingMessages();
    MSG msg;
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

}  // namespace
