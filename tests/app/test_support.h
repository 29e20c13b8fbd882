// A running Pellacor for the tests, and what they share with the other Windows tests.
#pragma once

#include <windows.h>

#include <string>

#include "framework/handles.h"
#include "tests/support/message_box_answerer.h"
#include "tests/support/processes.h"

namespace testing_support {

// The hidden window of class "PellacorClassName" of process `processId`, waiting up to `ms`.
HWND WaitForPellacorWindow(DWORD processId, DWORD ms = 10000);

// The destination dialog of process `processId` that is on screen (or, with `shown` false, one
// that a silent job keeps hidden), waiting up to `ms`; with `other` given, one that is not that
// window.
HWND WaitForDestinationDialog(DWORD processId, DWORD ms = 10000, HWND other = nullptr,
                              bool shown = true);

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

// Pellacor started by the launcher, which stays its parent until LeaveParent.
class LaunchedPellacor {
public:
    LaunchedPellacor();
    ~LaunchedPellacor();
    LaunchedPellacor(const LaunchedPellacor&) = delete;
    LaunchedPellacor& operator=(const LaunchedPellacor&) = delete;
    // Pellacor's process (SYNCHRONIZE and query rights), and its window once it is up.
    const Process& process() const { return pellacor_; }
    HWND window() const { return window_; }
    // The launcher ends, leaving Pellacor without its parent; false when it did not end.
    bool LeaveParent();

private:
    Process launcher_;
    fw::UniqueKernelHandle toLauncher_;
    Process pellacor_;
    HWND window_ = nullptr;
};

}  // namespace testing_support
