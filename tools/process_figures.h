// A running Pellacor's threads, handles and memory, as the load and soak runs report them.
#pragma once

#include <windows.h>

#include "framework/handles.h"

struct ProcessFigures {
    DWORD handles = 0, threads = 0;
    SIZE_T privateBytes = 0, workingSet = 0, peakWorkingSet = 0;
};

bool ReadProcessFigures(HANDLE process, ProcessFigures& figures);

// The process of the running Pellacor's hidden window, opened to read its figures; empty when
// there is none.
fw::UniqueKernelHandle OpenPellacorProcess();
