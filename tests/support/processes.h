// Programs of the build, started and awaited from a test under Wine.
#pragma once

#include <windows.h>

#include <string>

#include "framework/handles.h"

namespace testing_support {

// A file beside the running test program.
std::wstring ProgramPath(const wchar_t* name);

struct Process {
    fw::UniqueKernelHandle handle;
    DWORD id = 0;
};

// Starts `program` with `arguments`; its standard output goes to `output` when given.
Process Start(const std::wstring& program, const std::wstring& arguments = L"",
              HANDLE output = nullptr);

// Exit code once the process ended within `ms`, or -1000 when it is still running.
long WaitForExit(const Process& process, DWORD ms);

}  // namespace testing_support
