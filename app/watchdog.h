// In a Terminal Services session Pellacor lives only as long as the process that started it.
#pragma once

#include <windows.h>

// The id of the process that created `processId`, or (DWORD)-1 when it cannot be read.
DWORD GetParentProcessId(DWORD processId);

// Every 500 ms: ends the program (exit code 0) when the parent is gone.
void CALLBACK ParentWatchTimerProc(HWND hwnd, UINT message, UINT_PTR timerId, DWORD time);
