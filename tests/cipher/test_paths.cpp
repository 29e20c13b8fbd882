/*
 * Builds a path to a named file in the running program's own folder.
 */
#include "tests/cipher/test_paths.h"

#include <windows.h>

std::wstring BesideTestProgram(const wchar_t* fileName) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // With no separator found, npos + 1 wraps to 0, the whole string is erased, and the result is
    // the bare file name.
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return folder + fileName;
}
