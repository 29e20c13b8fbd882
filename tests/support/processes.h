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

// Starts `program` with `arguments`; its standard output and input are `output` and `input`
// when given (inheritable handles).
Process Start(const std::wstring& program, const std::wstring& arguments = L"",
              HANDLE output = nullptr, HANDLE input = nullptr);

// A library beside the test program, loaded by full path as its callers load it.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const wchar_t* name)
        : module_(::LoadLibraryW(ProgramPath(name).c_str())) {}
    explicit operator bool() const { return static_cast<bool>(module_); }
    HMODULE Handle() const { return module_.get(); }
    // An export looked up by name; null when it is missing.
    template <typename Function>
    Function Export(const char* name) const {
        return reinterpret_cast<Function>(
            reinterpret_cast<void*>(::GetProcAddress(module_.get(), name)));
    }

private:
    fw::UniqueModule module_;
};

// Exit code once the process ended within `ms`, or -1000 when it is still running.
long WaitForExit(const Process& process, DWORD ms);

}  // namespace testing_support
