// Starts a program and stays alive as its parent. Pellacor watches its parent and ends when the
// parent is gone, so a program started straight from a Unix shell under Wine needs one.
//
//   pellacor-launch PROGRAM [ARGS...]              waits; exits with the program's exit code
//   pellacor-launch --leave-after MS PROGRAM ...   prints the program's process id, waits MS
//                                                  milliseconds, then ends leaving it running
//   pellacor-launch --leave-on-eof PROGRAM ...     the same, but ends when its standard input
//                                                  reaches its end (the caller closed it)
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "framework/handles.h"

namespace {

std::wstring Quote(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            quoted.append(backslashes * 2 + 1, L'\\');
        else
            quoted.append(backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int first = 1;
    long leaveAfterMs = -1;
    bool leaveOnEof = false;
    if (argc > 2 && std::wcscmp(argv[1], L"--leave-after") == 0) {
        leaveAfterMs = std::wcstol(argv[2], nullptr, 10);
        first = 3;
    } else if (argc > 1 && std::wcscmp(argv[1], L"--leave-on-eof") == 0) {
        leaveOnEof = true;
        first = 2;
    }
    if (first >= argc) {
        std::fwprintf(
            stderr,
            L"usage: pellacor-launch [--leave-after MS | --leave-on-eof] PROGRAM [ARGS...]\n");
        return 2;
    }
    std::wstring commandLine;
    for (int i = first; i < argc; ++i) commandLine += (i > first ? L" " : L"") + Quote(argv[i]);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(argv[first], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          nullptr, &startup, &process)) {
        std::fwprintf(stderr, L"pellacor-launch: cannot start %ls (error %lu)\n", argv[first],
                      ::GetLastError());
        return 2;
    }
    fw::UniqueKernelHandle thread(process.hThread);
    fw::UniqueKernelHandle child(process.hProcess);
    if (leaveAfterMs >= 0 || leaveOnEof) {
        std::printf("%lu\n", process.dwProcessId);
        std::fflush(stdout);
        if (leaveOnEof) {
            char ignored[64];
            DWORD got = 0;
            while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), ignored, sizeof ignored, &got,
                              nullptr) &&
                   got > 0) {
            }
        } else {
            ::Sleep(static_cast<DWORD>(leaveAfterMs));
        }
        return 0;
    }
    ::WaitForSingleObject(child.get(), INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(child.get(), &code);
    return static_cast<int>(code);
}
