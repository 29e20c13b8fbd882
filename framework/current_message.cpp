/*
 * Keeps one MSG per thread. Each scope saves the whole previous record and restores it, so nested
 * dispatches unwind in reverse order.
 */
#include "framework/current_message.h"

namespace fw {
namespace {
// Fields the constructor does not set, such as time and point, keep the values of the message it
// replaced.
thread_local MSG currentMessage{};
}

const MSG* GetCurrentMessage() {
    return &currentMessage;
}

ScopedCurrentMessage::ScopedCurrentMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    : saved_(currentMessage) {
    currentMessage.hwnd = hwnd;
    currentMessage.message = message;
    currentMessage.wParam = wParam;
    currentMessage.lParam = lParam;
}

ScopedCurrentMessage::~ScopedCurrentMessage() {
    currentMessage = saved_;
}

}  // namespace fw
