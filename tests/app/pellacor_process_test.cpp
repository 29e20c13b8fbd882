// The real program, started as the desktop and the driver would start and use it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "client/pellacor_client.h"
#include "tests/app/test_support.h"
#include "tests/app/timer_ticks.h"

namespace {

using namespace testing_support;

// The window's thread is running its message loop: it answers a message sent to it.
bool Answers(HWND window) {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
}

TEST(Pellacor, HiddenMainWindowOfItsClass) {
    PellacorUnderTest pellacor;
    ASSERT_NE(pellacor.window(), nullptr);
    wchar_t className[64] = L"";
    ::GetClassNameW(pellacor.window(), className, 64);
    EXPECT_STREQ(className, L"PellacorClassName");
    EXPECT_FALSE(::IsWindowVisible(pellacor.window()));
    EXPECT_EQ(::GetWindowLongW(pellacor.window(), GWL_STYLE) & WS_VISIBLE, 0);
}

TEST(Pellacor, EndsOnCloseExitCommandAndQuit) {
    struct Case {
        const char* what;
        void (*send)(HWND);
    } cases[] = {
        {"WM_CLOSE", [](HWND w) { ::PostMessageW(w, WM_CLOSE, 0, 0); }},
        {"ID_APP_EXIT", [](HWND w) { ::PostMessageW(w, WM_COMMAND, 0xE141, 0); }},
        {"WM_QUIT",
         [](HWND w) {
             ::PostThreadMessageW(::GetWindowThreadProcessId(w, nullptr), WM_QUIT, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        Process process = Start(ProgramPath(L"Pellacor.exe"));
        HWND window = WaitForPellacorWindow(process.id);
        ASSERT_NE(window, nullptr) << c.what;
        c.send(window);
        EXPECT_EQ(WaitForExit(process, 5000), 0) << c.what;
    }
}

TEST(Pellacor, SecondStartLeavesTheFirstBroughtForward) {
    PellacorUnderTest first;
    ASSERT_NE(first.window(), nullptr);
    // A pop-up owned by the running instance stands in for its open dialog.
    HWND popup = ::CreateWindowExW(0, L"STATIC", L"owned pop-up", WS_POPUP | WS_VISIBLE, 0, 0, 50,
                                   50, first.window(), nullptr, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    ::SetForegroundWindow(::GetDesktopWindow());
    ::SetActiveWindow(popup);

    Process second = Start(ProgramPath(L"Pellacor.exe"));
    EXPECT_EQ(WaitForExit(second, 10000), 0);
    EXPECT_EQ(WaitForExit(first.process(), 0), -1000) << "the first instance must keep running";
    EXPECT_EQ(::GetLastActivePopup(first.window()), popup);
    EXPECT_EQ(::GetForegroundWindow(), popup);
    ::DestroyWindow(popup);
}

TEST(Pellacor, TwoStartsAtOnceEndAsOne) {
    Process a = Start(ProgramPath(L"Pellacor.exe"));
    Process b = Start(ProgramPath(L"Pellacor.exe"));
    HANDLE both[] = {a.handle.get(), b.handle.get()};
    DWORD first = ::WaitForMultipleObjects(2, both, FALSE, 15000);
    ASSERT_TRUE(first == WAIT_OBJECT_0 || first == WAIT_OBJECT_0 + 1) << "neither gave way";
    const Process& loser = first == WAIT_OBJECT_0 ? a : b;
    const Process& survivor = first == WAIT_OBJECT_0 ? b : a;
    EXPECT_EQ(WaitForExit(loser, 0), 0);
    // Its window is made after the instance check, and its loop answers: it stays.
    HWND window = WaitForPellacorWindow(survivor.id, 5000);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Answers(window));
    EXPECT_EQ(WaitForExit(survivor, 0), -1000) << "exactly one keeps running";
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(survivor, 5000), 0);
}

TEST(Pellacor, EndsSoonAfterItsParent) {
    // The test keeps its handle on the launcher, so the ended parent can still be opened: it must
    // count as gone all the same.
    LaunchedPellacor pellacor;
    ASSERT_NE(pellacor.window(), nullptr);  // up and watching
    ASSERT_TRUE(pellacor.LeaveParent());
    DWORD parentGone = ::GetTickCount();
    EXPECT_EQ(WaitForExit(pellacor.process(), 3000), 0);
    EXPECT_LT(::GetTickCount() - parentGone, 1500u);
}

TEST(Pellacor, KeepsRunningWhileItsParentLives) {
    PellacorUnderTest pellacor;
    ASSERT_NE(pellacor.window(), nullptr);
    TimerTicks ticks(pellacor.window());
    ASSERT_TRUE(ticks);
    // The second tick taken means the watchdog has handled the first one and kept the program.
    EXPECT_TRUE(ticks.WaitFor(2)) << "the watchdog stopped ticking";
    EXPECT_EQ(WaitForExit(pellacor.process(), 0), -1000);
}

TEST(Pellacor, PipeOfTheSessionRepliesAndKeepsWhatACommandDoesNotName) {
    PellacorUnderTest pellacor;
    ASSERT_NE(pellacor.window(), nullptr);
    DWORD session = 0;
    ASSERT_TRUE(::ProcessIdToSessionId(pellacor.process().id, &session));
    std::wstring name = L"\\\\.\\pipe\\PellacorClassName" + std::to_wstring(session);
    pellacor::Connection pipe;
    ASSERT_EQ(pipe.Open(name), pellacor::Status::kOk) << "served by Pellacor, as the driver checks";
    // The user cancels the job's destination dialog.
    const DWORD processId = pellacor.process().id;
    struct Joined {
        std::thread thread;
        ~Joined() { thread.join(); }
    } user{std::thread([processId] {
        HWND dialog = WaitForDestinationDialog(processId);
        if (dialog != nullptr) ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    })};

    struct Case {
        int32_t command, sentJobId, replyCommand, replyJobId;
    } cases[] = {
        {4711, 5, 4711, 5},                    // unknown: back as sent
        {CMD_STARTDOC, 999, CMD_STARTDOC, 0},  // cancelled: the id is overwritten
        {CMD_ADD_PAGE, 41, 0, 41},             // no such job
        {CMD_ENDDOC, 41, 0, 41},
    };
    for (const Case& c : cases) {
        PipePacket request = pellacor::MakePacket(c.command, c.sentJobId), reply;
        WritePacketString(request.documentName, u"Quarterly report");
        WritePacketString(request.pageFile, u"C:\\spool\\page1.bmp");
        WritePacketString(request.formName, u"A4");
        request.colorMode = 1;
        request.orientation = 2;
        ASSERT_EQ(pipe.Exchange(request, reply, pellacor::kWaitForever), pellacor::Status::kOk)
            << c.command;
        EXPECT_EQ(reply.command, c.replyCommand);
        EXPECT_EQ(reply.jobId, c.replyJobId);
        EXPECT_EQ(0, std::memcmp(reinterpret_cast<char*>(&request) + 8,
                                 reinterpret_cast<char*>(&reply) + 8, sizeof reply - 8));
    }
}

}  // namespace
