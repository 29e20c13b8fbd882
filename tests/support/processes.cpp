/*
 * Starts programs that sit beside the test executable and waits for them. ProgramPath takes the
 * directory of the running module, Start builds a quoted command line and can redirect standard
 * handles, and WaitForExit turns a timed wait into an exit code.
 */
#include "tests/support/processes.h"

namespace testing_support {

std::wstring ProgramPath(const wchar_t* name) {
    wchar_t self[MAX_PATH] = L"";
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

Process Start(const std::wstring& program, const std::wstring& arguments, HANDLE output,
              HANDLE input) {
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Handles are inherited only when redirecting; a missing output or input falls back to the
    // test's own, and errors always go to the test's.
    bool redirect = output != nullptr || input != nullptr;
    if (redirect) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output != nullptr ? output : ::GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        startup.hStdInput = input != nullptr ? input : ::GetStdHandle(STD_INPUT_HANDLE);
    }
    PROCESS_INFORMATION info{};
    Process process;
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, redirect, 0,
                         nullptr, nullptr, &startup, &info)) {
        // The thread handle is wrapped only so it gets closed; a failed start returns an empty
        // handle and id 0.
        fw::UniqueKernelHandle thread(info.hThread);
        process.handle.reset(info.hProcess);
        process.id = info.dwProcessId;
    }
    return process;
}

long WaitForExit(const Process& process, DWORD ms) {
    // A timeout or a failed wait, such as on an empty handle, gives -1000.
    if (::WaitForSingleObject(process.handle.get(), ms) != WAIT_OBJECT_0) return -1000;
    DWORD code = 0;
    ::GetExitCodeProcess(process.handle.get(), &code);
    return static_cast<long>(code);
}

}  // namespace testing_support
