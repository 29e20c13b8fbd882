#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Answers every dialog-class window ("#32770") of this process with OK while it lives, and
// keeps the texts they showed: a message box would otherwise block a headless run for ever.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;
    ~MessageBoxAnswerer();

    // Texts of the boxes answered so far, oldest first.
    std::vector<std::string> Texts();
    void Clear();

private:
    void Watch();

    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<HWND> answered_;
    std::vector<std::string> texts_;
    std::thread thread_;
};
