/*
 * Helpers that find a Pellacor's windows by polling the top-level windows, and two owners of a
 * running Pellacor. PellacorUnderTest starts Pellacor directly and closes it with WM_CLOSE on
 * destruction, failing the test if it has not ended within 5 s. LaunchedPellacor starts it through
 * pellacor-launch.exe over two pipes, reads Pellacor's process id from the launcher's output, and
 * makes the launcher leave by closing its input. Throughout, a WaitForExit result of -1000 is
 * taken to mean the process has not ended.
 */
#include "tests/app/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>

#include "common/class_name.h"

namespace testing_support {

// Visibility is not checked, so a hidden window is found too. Returns the first window of the
// class owned by `processId`, polling every 20 ms, or null once `ms` has passed.
HWND WaitForPellacorWindow(DWORD processId, DWORD ms) {
    DWORD start = ::GetTickCount();
    do {
        for (HWND hwnd = ::FindWindowExW(nullptr, nullptr, kPellacorClassName, nullptr);
             hwnd != nullptr; hwnd = ::FindWindowExW(nullptr, hwnd, kPellacorClassName, nullptr)) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(hwnd, &owner);
            if (owner == processId) return hwnd;
        }
        ::Sleep(20);
    } while (::GetTickCount() - start < ms);
    return nullptr;
}

// "#32770" is the dialog class. The title must match exactly within the 64-character buffer.
// Passing `other` lets a caller wait for a second dialog while the first one is still there.
HWND WaitForDestinationDialog(DWORD processId, DWORD ms, HWND other, bool shown) {
    DWORD start = ::GetTickCount();
    do {
        for (HWND hwnd = ::FindWindowExW(nullptr, nullptr, L"#32770", nullptr); hwnd != nullptr;
             hwnd = ::FindWindowExW(nullptr, hwnd, L"#32770", nullptr)) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(hwnd, &owner);
            wchar_t title[64] = L"";
            ::GetWindowTextW(hwnd, title, 64);
            if (owner == processId && hwnd != other &&
                (::IsWindowVisible(hwnd) != FALSE) == shown &&
                std::wcscmp(title, L"Select PDF file destination:") == 0)
                return hwnd;
        }
        ::Sleep(20);
    } while (::GetTickCount() - start < ms);
    return nullptr;
}

// Both pipes are created inheritable, and then our own ends (outRead, inWrite) are made
// non-inheritable. If the launcher held copies of our ends, closing toLauncher_ would not give it
// end of file. On any early return, the wrappers close what was opened and pellacor_ keeps no
// handle.
LaunchedPellacor::LaunchedPellacor() {
    // The launcher prints Pellacor's id, then leaves once its input is closed.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, inRead = nullptr, inWrite = nullptr;
    if (!::CreatePipe(&outRead, &outWrite, &inherit, 0)) return;
    fw::UniqueKernelHandle fromLauncher(outRead), launcherOut(outWrite);
    if (!::CreatePipe(&inRead, &inWrite, &inherit, 0)) return;
    fw::UniqueKernelHandle launcherIn(inRead);
    // This write end is kept, and closing it in LeaveParent is what ends the launcher.
    toLauncher_.reset(inWrite);
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    launcher_ =
        Start(ProgramPath(L"pellacor-launch.exe"),
              L"--leave-on-eof \"" + ProgramPath(L"Pellacor.exe") + L"\"", outWrite, inRead);
    if (!launcher_.handle) return;
    // Our copies of the launcher's ends are closed once it has started. Without this, ReadFile on
    // outRead would wait forever if the launcher ended without writing.
    launcherOut.reset();
    launcherIn.reset();
    char text[32] = {};
    DWORD got = 0;
    // A single read of at most 31 bytes into a zeroed buffer, so the text is always
    // NUL-terminated. strtoul takes the leading decimal digits: for example, "4812\r\n" gives
    // 4812.
    if (!::ReadFile(outRead, text, sizeof text - 1, &got, nullptr)) return;
    pellacor_.id = std::strtoul(text, nullptr, 10);
    pellacor_.handle.reset(
        ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pellacor_.id));
    if (pellacor_.handle) window_ = WaitForPellacorWindow(pellacor_.id);
}

LaunchedPellacor::~LaunchedPellacor() {
    // The zero-millisecond wait asks only whether Pellacor is still running. Unlike
    // PellacorUnderTest, no test failure is added before TerminateProcess.
    if (pellacor_.handle && WaitForExit(pellacor_, 0) == -1000) {
        if (window_ != nullptr) ::PostMessageW(window_, WM_CLOSE, 0, 0);
        if (WaitForExit(pellacor_, 5000) == -1000) ::TerminateProcess(pellacor_.handle.get(), 1);
    }
    LeaveParent();
}

bool LaunchedPellacor::LeaveParent() {
    toLauncher_.reset();
    // True only when the launcher, started with --leave-on-eof, ends with exit code 0 within 5 s.
    return launcher_.handle && WaitForExit(launcher_, 5000) == 0;
}

PellacorUnderTest::PellacorUnderTest() {
    process_ = Start(ProgramPath(L"Pellacor.exe"));
    if (process_.handle) window_ = WaitForPellacorWindow(process_.id);
}

PellacorUnderTest::~PellacorUnderTest() {
    if (!process_.handle) return;
    if (window_ != nullptr) ::PostMessageW(window_, WM_CLOSE, 0, 0);
    // When no window was found, no WM_CLOSE is sent, so this wait runs out and the process is
    // terminated with a failure.
    if (WaitForExit(process_, 5000) == -1000) {
        ADD_FAILURE() << "Pellacor did not end on WM_CLOSE";
        ::TerminateProcess(process_.handle.get(), 1);
    }
}

}  // namespace testing_support
