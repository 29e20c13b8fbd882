/*
 * Opens the named semaphore that the hook library releases once for each thread-timer tick, opens
 * the target process so its end can be waited on, and installs the exported CountTimerTicks as a
 * WH_GETMESSAGE hook on the window's thread. WaitFor then takes one semaphore count per tick.
 */
#include "tests/app/timer_ticks.h"

namespace testing_support {

TimerTicks::TimerTicks(HWND window)
    : ticks_(::CreateSemaphoreW(nullptr, 0, 1000, kTimerTicksName)) {
    DWORD processId = 0;
    DWORD thread = ::GetWindowThreadProcessId(window, &processId);
    process_.reset(::OpenProcess(SYNCHRONIZE, FALSE, processId));
    auto proc = hookLibrary_.Export<HOOKPROC>("CountTimerTicks");
    if (!ticks_ || !process_ || proc == nullptr || thread == 0) return;
    hook_.reset(::SetWindowsHookExW(WH_GETMESSAGE, proc, hookLibrary_.Handle(), thread));
}

// The remaining time is worked out again before each tick. A signal from the process, index 1,
// ends the wait with false.
bool TimerTicks::WaitFor(int count, DWORD ms) {
    DWORD start = ::GetTickCount();
    HANDLE tickOrEnd[] = {ticks_.get(), process_.get()};
    for (int seen = 0; seen < count; ++seen) {
        DWORD spent = ::GetTickCount() - start;
        if (spent >= ms ||
            ::WaitForMultipleObjects(2, tickOrEnd, FALSE, ms - spent) != WAIT_OBJECT_0)
            return false;
    }
    return true;
}

}  // namespace testing_support
