#include "common/message_pump.h"

#include <windows.h>

#include "framework/win_app.h"

void PumpPendingMessages() {
    CWinApp* app = AfxGetApp();
    MSG msg;
    // Block instead of spinning: sent messages of the pipe threads and timer ticks wake us too.
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) ::WaitMessage();
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!app->PumpMessage()) {
            ::PostQuitMessage(app->QuitCode());
            // The quit is seen again by the next pass of a waiter that is still waiting; don't
            // let that turn into a busy loop.
            ::Sleep(10);
            break;
        }
    }
    for (LONG count = 0; app->OnIdle(count); ++count) {
    }
}
