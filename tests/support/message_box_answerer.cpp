/*
 * Answers dialogs from a background thread. Each Watch pass enumerates top-level windows and keeps
 * the visible dialog-class windows of the watched process. When only message boxes are wanted, it
 * also requires the message-text control. For each window it gathers the Static texts, records the
 * text once under the mutex and posts a click of the chosen button. Texts, Clear and WaitForText
 * read texts_ under the same mutex from the test's thread. The destructor sets stop_ and joins, so
 * it waits at most one pass plus its 20 ms sleep.
 */
#include "tests/support/message_box_answerer.h"

#include <algorithm>

namespace testing_support {
namespace {

struct Search {
    DWORD processId;
    bool messageBoxesOnly;
    std::vector<HWND> found;
};

// 0xFFFF is the id of a message box's text; the program's own dialogs have no such control.
constexpr int kMessageTextId = 0xFFFF;

// Both are called back by the system: nothing may leave them, and a failure stops the search.
BOOL CALLBACK CollectDialogs(HWND window, LPARAM search) {
    auto* s = reinterpret_cast<Search*>(search);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    wchar_t className[64] = {};
    ::GetClassNameW(window, className, 64);
    // A box becomes visible only once its controls exist and hold their texts.
    if (process == s->processId && ::lstrcmpiW(className, L"#32770") == 0 &&
        ::IsWindowVisible(window) &&
        (!s->messageBoxesOnly || ::GetDlgItem(window, kMessageTextId) != nullptr)) {
        try {
            s->found.push_back(window);
        } catch (...) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CALLBACK CollectStaticText(HWND child, LPARAM text) {
    wchar_t className[64] = {};
    ::GetClassNameW(child, className, 64);
    // Texts longer than 1023 characters are cut to the buffer, and a Static control with no text
    // adds nothing.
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

// thread_ is declared last, so Watch starts only after every other member is initialised; both
// constructors rely on that order.
MessageBoxAnswerer::MessageBoxAnswerer(int button)
    : button_(button),
      processId_(::GetCurrentProcessId()),
      messageBoxesOnly_(false),
      thread_(&MessageBoxAnswerer::Watch, this) {}

MessageBoxAnswerer::MessageBoxAnswerer(int button, DWORD processId)
    : button_(button),
      processId_(processId),
      messageBoxesOnly_(true),
      thread_(&MessageBoxAnswerer::Watch, this) {}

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
        // Unsigned subtraction keeps the timeout correct even when GetTickCount wraps around.
        if (::GetTickCount() - start >= ms) return std::wstring();
    }
}

void MessageBoxAnswerer::Watch() {
    while (!stop_) {
        // A fresh search each pass means a closed window is never clicked again.
        Search search{processId_, messageBoxesOnly_, {}};
        ::EnumWindows(CollectDialogs, reinterpret_cast<LPARAM>(&search));
        for (HWND dialog : search.found) {
            std::wstring text;
            ::EnumChildWindows(dialog, CollectStaticText, reinterpret_cast<LPARAM>(&text));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // A box still open on a later pass is clicked again, but its text is recorded only
                // once because answered_ keeps its handle; the texts of one box are joined with no
                // separator.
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
