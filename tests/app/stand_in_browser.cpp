// Stands in for the user's web browser: writes the command line it was started with to
// "<its own path>.log" and ends.
#include <windows.h>

#include <cwchar>

#include "framework/handles.h"

int main() {
    wchar_t log[1100] = L"";
    DWORD length = ::GetModuleFileNameW(nullptr, log, 1024);
    if (length == 0 || length >= 1024) return 1;
    std::wcscat(log, L".log");
    // Written under a temporary name and renamed, so that a reader never sees half a line.
    wchar_t partial[1100] = L"";
    std::wcscpy(partial, log);
    std::wcscat(partial, L".part");
    fw::UniqueKernelHandle file(::CreateFileW(partial, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 1;
    const wchar_t* line = ::GetCommandLineW();
    DWORD written = 0;
    BOOL ok = ::WriteFile(file.get(), line, static_cast<DWORD>(std::wcslen(line) * sizeof(wchar_t)),
                          &written, nullptr);
    file.reset();
    return ok && ::MoveFileExW(partial, log, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
