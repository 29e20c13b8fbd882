// Message hooks: an object that is not itself a window watches and handles the messages of a
// window that another class owns. Any number of hooks may sit on one window; they form a chain,
// newest first, and each decides whether to pass a message on. Only the window's thread uses them.
#pragma once

#include <windows.h>

#include <unordered_map>

#include "framework/wnd.h"

class CMsgHook {
public:
    CMsgHook() = default;
    // Unhooks when still installed: a window left pointing at a dead hook would crash on its
    // next message.
    virtual ~CMsgHook();
    CMsgHook(const CMsgHook&) = delete;
    CMsgHook& operator=(const CMsgHook&) = delete;

    // Installs this hook on `wnd` as the newest of its chain (an installed hook is moved there),
    // or, with null, removes it. FALSE only for a window object without a window.
    BOOL HookWindow(CWnd* wnd);
    BOOL IsHooked() const { return wnd != nullptr; }

    // Handles a message of the hooked window; the base passes it down the chain.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    CWnd* wnd = nullptr;           // the hooked window, not owned
    WNDPROC oldWndProc = nullptr;  // the window's procedure before its first hook
    CMsgHook* next = nullptr;      // the next older hook on the same window

protected:
    // Passes the message being dispatched on down the chain, bypassing this hook's override.
    LRESULT Default();
    HWND hookedHandle() const { return hwnd_; }

private:
    friend class CMsgHookMap;
    friend LRESULT CALLBACK HookWndProc(HWND, UINT, WPARAM, LPARAM);
    // The handle is kept apart from `wnd`: the window object may be gone before its window.
    HWND hwnd_ = nullptr;
};

// Window handle to the newest hook on it; a window has an entry exactly while it is hooked, and
// exactly then its procedure is HookWndProc.
class CMsgHookMap {
public:
    CMsgHook* Lookup(HWND hwnd) const;
    void Add(HWND hwnd, CMsgHook* hook);
    void Remove(CMsgHook* hook);
    void RemoveAll(HWND hwnd);

private:
    std::unordered_map<HWND, CMsgHook*> heads_;
};

// The process's one map, made on first use.
CMsgHookMap& GetHookMap();

LRESULT CALLBACK HookWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
