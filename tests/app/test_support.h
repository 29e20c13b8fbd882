// Starting and stopping programs of the build from a test, under Wine.
#pragma once

#include <windows.h>

#include <string>

#include "framework/handles.h"

namespace testing_support {

// A program beside the running test program.
std::wstring ProgramPath(const wchar_t* name);

struct Process {
    fw::UniqueKernelHandle handle;
    DWORD id = 0;
};

// Starts `program` with `arguments`; its standard output goes to `output` when given.
Process Start(const std::wstring& program, const std::wstring& arguments = L"",
              HANDLE output = nullptr);

// The hidden window of class "PellacorClassName" of process `processId`, waiting up to `ms`.
HWND WaitForPellacorWindow(DWORD processId, DWORD ms = 10000);

// Exit code once the process ended within `ms`, or -1000 when it is still running.
long WaitForExit(const Process& process, DWORD ms);

// Waits on its own thread for a message box of this process, keeps its text and presses
// `button`. `Text()` waits for that and returns the text, empty when no box came in time.
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(int button = IDOK, DWORD timeoutMs = 5000);
    ~MessageBoxAnswerer();
    std::wstring Text();

private:
    fw::UniqueKernelHandle thread_;
    int button_;
    DWORD timeoutMs_;
    std::wstring text_;
    static DWORD WINAPI Run(LPVOID self);
};

// A running Pellacor, started by this test process (its parent), ended when the object goes.
class PellacorUnderTest {
public:
    PellacorUnderTest();
    ~PellacorUnderTest();
    const Process& process() const { return process_; }
    HWND window() const { return window_; }

private:
    Process process_;
    HWND window_ = nullptr;
};

}  // namespace testing_support
