#include "tests/support/message_box_answerer.h"

#include <algorithm>

namespace testing_support {
namespace {

// Both are called back by the system: nothing may leave them, and a failure stops the search.
BOOL CALLBACK CollectDialogs(HWND window, LPARAM list) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    wchar_t className[64] = {};
    ::GetClassNameW(window, className, 64);
    // A box becomes visible only once its controls exist and hold their texts.
    if (process == ::GetCurrentProcessId() && ::lstrcmpiW(className, L"#32770") == 0 &&
        ::IsWindowVisible(window)) {
        try {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        } catch (...) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CALLBACK CollectStaticText(HWND child, LPARAM text) {
    wchar_t className[64] = {};
    ::GetClassNameW(child, className, 64);
    wchar_t buffer[1024] = {};
    if (::lstrcmpiW(className, L"Static") == 0 && ::GetWindowTextW(child, buffer, 1024) > 0) {
        try {
            *reinterpret_cast<std::wstring*>(text) += buffer;
        } catch (...) {
            return FALSE;
        }
    }
    return TRUE;
}

}  // namespace

MessageBoxAnswerer::MessageBoxAnswerer(int button)
    : button_(button), thread_(&MessageBoxAnswerer::Watch, this) {}

MessageBoxAnswerer::~MessageBoxAnswerer() {
    stop_ = true;
    thread_.join();
}

std::vector<std::wstring> MessageBoxAnswerer::Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
}

void MessageBoxAnswerer::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    texts_.clear();
}

std::wstring MessageBoxAnswerer::WaitForText(DWORD ms) {
    for (DWORD start = ::GetTickCount();; ::Sleep(10)) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!texts_.empty()) return texts_.front();
        }
        if (::GetTickCount() - start >= ms) return std::wstring();
    }
}

void MessageBoxAnswerer::Watch() {
    while (!stop_) {
        std::vector<HWND> dialogs;
        ::EnumWindows(CollectDialogs, reinterpret_cast<LPARAM>(&dialogs));
        for (HWND dialog : dialogs) {
            std::wstring text;
            ::EnumChildWindows(dialog, CollectStaticText, reinterpret_cast<LPARAM>(&text));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (std::find(answered_.begin(), answered_.end(), dialog) == answered_.end()) {
                    answered_.push_back(dialog);
                    texts_.push_back(text);
                }
            }
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button_, BN_CLICKED), 0);
        }
        ::Sleep(20);
    }
}

}  // namespace testing_support
