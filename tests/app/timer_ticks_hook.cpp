// Loaded into a Pellacor by a message hook: counts the thread-timer ticks its user-interface
// thread takes from its queue, on the semaphore a test made.
#include <windows.h>

#include "framework/handles.h"
#include "tests/app/timer_ticks.h"

extern "C" __declspec(dllexport) LRESULT CALLBACK
    CountTimerTicks(int code, WPARAM wParam, LPARAM lParam) {
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    // A thread timer's tick has no window and names its procedure; a look without removing it
    // is not a tick taken.
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_TIMER &&
        msg->hwnd == nullptr && msg->lParam != 0) {
        fw::UniqueKernelHandle ticks(
            ::OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, testing_support::kTimerTicksName));
        if (ticks) ::ReleaseSemaphore(ticks.get(), 1, nullptr);
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
