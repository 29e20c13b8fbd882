// The message each thread is dispatching right now, so that a handler can pass it on unchanged
// (Default()) after it has sent other messages of its own.
#pragma once

#include <windows.h>

namespace fw {

const MSG* GetCurrentMessage();

// Makes a message the thread's current one for the life of the object, then restores the one
// it replaced: dispatches nest whenever a handler sends a message.
class ScopedCurrentMessage {
public:
    ScopedCurrentMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    ~ScopedCurrentMessage();
    ScopedCurrentMessage(const ScopedCurrentMessage&) = delete;
    ScopedCurrentMessage& operator=(const ScopedCurrentMessage&) = delete;

private:
    MSG saved_;
};

}  // namespace fw
