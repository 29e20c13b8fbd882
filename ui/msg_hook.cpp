/*
 * Chains message hooks per window. A single map keeps the newest hook for each window as the head
 * of a list linked through next. The first hook on a window swaps in HookWndProc and keeps the
 * window's earlier procedure; later hooks copy that procedure from the hook below them.
 * HookWndProc calls the head's WindowProc, and the base WindowProc passes each message to the next
 * hook and finally to the saved procedure. At WM_NCDESTROY every hook comes off before the
 * window's own procedure sees the message.
 */
#include "ui/msg_hook.h"

#include "framework/current_message.h"

CMsgHook::~CMsgHook() {
    // Unhooking here keeps the map from holding a pointer to a destroyed hook.
    if (wnd != nullptr) HookWindow(nullptr);
}

BOOL CMsgHook::HookWindow(CWnd* window) {
    if (window != nullptr) {
        // A window without a handle cannot be hooked. Hooking a new window first unhooks the
        // current one. Unhooking a hook that is not hooked still returns TRUE.
        if (window->m_hWnd == nullptr) return FALSE;
        if (wnd != nullptr) HookWindow(nullptr);
        GetHookMap().Add(window->m_hWnd, this);
        wnd = window;
    } else if (wnd != nullptr) {
        GetHookMap().Remove(this);
        wnd = nullptr;
        oldWndProc = nullptr;
    }
    return TRUE;
}

LRESULT CMsgHook::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (next != nullptr) return next->WindowProc(message, wParam, lParam);
    return ::CallWindowProcW(oldWndProc, hwnd_, message, wParam, lParam);
}

LRESULT CMsgHook::Default() {
    const MSG* msg = fw::GetCurrentMessage();
    // Relies on the message HookWndProc recorded, so it works only while a message is being
    // dispatched. The qualified call skips this hook's own override and continues down the chain.
    return CMsgHook::WindowProc(msg->message, msg->wParam, msg->lParam);
}

CMsgHook* CMsgHookMap::Lookup(HWND hwnd) const {
    auto it = heads_.find(hwnd);
    return it == heads_.end() ? nullptr : it->second;
}

void CMsgHookMap::Add(HWND hwnd, CMsgHook* hook) {
    hook->hwnd_ = hwnd;
    // The new hook becomes the head, so messages reach hooks newest first.
    hook->next = Lookup(hwnd);
    heads_[hwnd] = hook;
    if (hook->next != nullptr) {
        hook->oldWndProc = hook->next->oldWndProc;
    } else {
        hook->oldWndProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HookWndProc)));
    }
}

void CMsgHookMap::Remove(CMsgHook* hook) {
    HWND hwnd = hook->hwnd_;
    CMsgHook* head = Lookup(hwnd);
    if (head == hook) {
        // Removing the head while others remain only moves the head; the window keeps HookWndProc.
        // Removing the last hook puts the saved procedure back.
        if (hook->next != nullptr) {
            heads_[hwnd] = hook->next;
        } else {
            heads_.erase(hwnd);
            ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hook->oldWndProc));
        }
    } else {
        for (CMsgHook* h = head; h != nullptr; h = h->next) {
            if (h->next == hook) {
                h->next = hook->next;
                break;
            }
        }
    }
    hook->next = nullptr;
    hook->hwnd_ = nullptr;
}

void CMsgHookMap::RemoveAll(HWND hwnd) {
    while (CMsgHook* hook = Lookup(hwnd)) hook->HookWindow(nullptr);
}

CMsgHookMap& GetHookMap() {
    static CMsgHookMap map;
    return map;
}

LRESULT CALLBACK HookWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The recorded message lasts for this call, so Default works in any hook.
    fw::ScopedCurrentMessage current(hwnd, message, wParam, lParam);
    CMsgHookMap& map = GetHookMap();
    CMsgHook* hook = map.Lookup(hwnd);
    if (hook == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    try {
        if (message == WM_NCDESTROY) {
            // Every hook comes off, and the window's own procedure is back, before it sees the end.
            WNDPROC own = hook->oldWndProc;
            map.RemoveAll(hwnd);
            return ::CallWindowProcW(own, hwnd, message, wParam, lParam);
        }
        return hook->WindowProc(message, wParam, lParam);
    } catch (...) {
        // Nothing may unwind into the system's dispatcher; the message counts as handled.
        return 0;
    }
}
