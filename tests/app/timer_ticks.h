// The ticks of a Pellacor's thread timer (its parent watchdog), seen from a test: a sign that the
// watchdog has looked, where nothing else shows it.
#pragma once

#include <windows.h>

#include "framework/handles.h"
#include "tests/support/processes.h"

namespace testing_support {

constexpr wchar_t kTimerTicksName[] = L"Local\\PellacorTestTimerTicks";

class TimerTicks {
public:
    // Hooks the thread of `window` (in another process of the desktop).
    explicit TimerTicks(HWND window);
    explicit operator bool() const { return static_cast<bool>(hook_); }
    // TRUE once `count` ticks have been taken since the hook was set, waiting up to `ms`; FALSE
    // at once when the process ends first.
    bool WaitFor(int count, DWORD ms = 10000);

private:
    fw::UniqueKernelHandle ticks_;  // released by the hook once per tick
    fw::UniqueKernelHandle process_;
    LoadedLibrary hookLibrary_{L"timer_ticks_hook.dll"};
    fw::UniqueWindowsHook hook_;
};

}  // namespace testing_support
