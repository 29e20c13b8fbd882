// Message boxes block a headless run: this answers every dialog-class window ("#32770") of the
// process (or every message box of another process) while it lives, with the button given, and
// keeps the texts they showed.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(int button = IDOK);
    // Answers the message boxes of another process (`processId`), and leaves its other dialogs
    // for the test to drive.
    MessageBoxAnswerer(int button, DWORD processId);
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;
    ~MessageBoxAnswerer();

    // Texts of the boxes answered so far, oldest first.
    std::vector<std::wstring> Texts();
    void Clear();
    // The first box's text, waiting up to `ms` for one; empty when none came.
    std::wstring WaitForText(DWORD ms = 5000);

private:
    void Watch();

    const int button_;
    const DWORD processId_;
    const bool messageBoxesOnly_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<HWND> answered_;
    std::vector<std::wstring> texts_;
    std::thread thread_;
};

}  // namespace testing_support
