/*
 * A thread started by the constructor polls every 20 ms for visible dialog-class windows of this
 * process. It gathers their Static texts, records each window once, and posts an OK click to it.
 * Texts and Clear share texts_ with that thread under mutex_. The destructor sets stop_ and joins,
 * so no window is answered after the object is gone.
 */
#include "tests/cipher/message_box_answerer.h"

#include <algorithm>

namespace {

// Windows of other processes and hidden or half-built dialogs are left alone.
BOOL CALLBACK CollectDialogs(HWND window, LPARAM list) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    // A box becomes visible only once its controls exist and hold their texts.
    if (process == GetCurrentProcessId() && lstrcmpiA(className, "#32770") == 0 &&
        IsWindowVisible(window)) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    }
    return TRUE;
}

// Texts of all Static children are joined with no separator; a text longer than the buffer is cut
// at 1023 characters.
BOOL CALLBACK CollectStaticText(HWND child, LPARAM text) {
    char className[64] = {};
    GetClassNameA(child, className, sizeof className);
    char buffer[1024] = {};
    if (lstrcmpiA(className, "Static") == 0 && GetWindowTextA(child, buffer, sizeof buffer) > 0) {
        *reinterpret_cast<std::string*>(text) += buffer;
    }
    return TRUE;
}

}  // namespace

// thread_ is the last member declared, so stop_, the mutex and both vectors are built before Watch
// starts.
MessageBoxAnswerer::MessageBoxAnswerer() : thread_(&MessageBoxAnswerer::Watch, this) {}

MessageBoxAnswerer::~MessageBoxAnswerer() {
    stop_ = true;
    thread_.join();
}

std::vector<std::string> MessageBoxAnswerer::Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
}

void MessageBoxAnswerer::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    texts_.clear();
}

void MessageBoxAnswerer::Watch() {
    while (!stop_) {
        std::vector<HWND> dialogs;
        EnumWindows(CollectDialogs, reinterpret_cast<LPARAM>(&dialogs));
        for (HWND dialog : dialogs) {
            std::string text;
            EnumChildWindows(dialog, CollectStaticText, reinterpret_cast<LPARAM>(&text));
            std::lock_guard<std::mutex> lock(mutex_);
            // A box still open on a later pass gets OK posted again, but its text is stored only
            // the first time.
            if (std::find(answered_.begin(), answered_.end(), dialog) == answered_.end()) {
                answered_.push_back(dialog);
                texts_.push_back(text);
            }
            // Posting returns at once, so a box that never handles the click cannot hold up the
            // polling loop.
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
        Sleep(20);
    }
}
