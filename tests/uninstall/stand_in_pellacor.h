#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "framework/handles.h"

// A thread that stands in for a running Pellacor: a hidden main window of Pellacor's class,
// a modeless dialog that the window owns, a message box that the dialog owns, and one more
// dialog that belongs to nobody. It records, in the order its queue delivers them, the
// WM_CLOSE messages each of these receives, the return of the message box and the WM_QUIT
// that ends its message loop.
class StandInPellacor {
public:
    StandInPellacor();
    StandInPellacor(const StandInPellacor&) = delete;
    StandInPellacor& operator=(const StandInPellacor&) = delete;
    ~StandInPellacor();

    // Waits until the message box is up.
    bool WaitUntilReady(DWORD milliseconds);
    // Waits until the thread has left its message loop and cleaned up.
    bool WaitUntilDone(DWORD milliseconds);
    std::vector<std::string> Events();

private:
    static DWORD WINAPI ThreadMain(void* self);
    static LRESULT CALLBACK RecordPosted(int code, WPARAM removal, LPARAM message);
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM, LPARAM);
    void Run();
    void Record(const std::string& event);
    const char* NameOf(HWND window);

    fw::UniqueKernelHandle ready_;
    fw::UniqueKernelHandle thread_;
    HWND main_ = nullptr, dialog_ = nullptr, stranger_ = nullptr;
    std::atomic<HWND> box_{nullptr};  // found on the stand-in thread
    std::mutex mutex_;
    std::vector<std::string> events_;
};
