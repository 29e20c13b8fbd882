#include "tests/app/test_support.h"

#include <gtest/gtest.h>

namespace testing_support {

std::wstring ProgramPath(const wchar_t* name) {
    wchar_t self[MAX_PATH] = L"";
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

Process Start(const std::wstring& program, const std::wstring& arguments, HANDLE output) {
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (output != nullptr) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output;
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    }
    PROCESS_INFORMATION info{};
    Process process;
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, output != nullptr,
                         0, nullptr, nullptr, &startup, &info)) {
        ::CloseHandle(info.hThread);
        process.handle.reset(info.hProcess);
        process.id = info.dwProcessId;
    }
    return process;
}

HWND WaitForPellacorWindow(DWORD processId, DWORD ms) {
    DWORD start = ::GetTickCount();
    do {
        for (HWND hwnd = ::FindWindowExW(nullptr, nullptr, L"PellacorClassName", nullptr);
             hwnd != nullptr;
             hwnd = ::FindWindowExW(nullptr, hwnd, L"PellacorClassName", nullptr)) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(hwnd, &owner);
            if (owner == processId) return hwnd;
        }
        ::Sleep(20);
    } while (::GetTickCount() - start < ms);
    return nullptr;
}

long WaitForExit(const Process& process, DWORD ms) {
    if (::WaitForSingleObject(process.handle.get(), ms) != WAIT_OBJECT_0) return -1000;
    DWORD code = 0;
    ::GetExitCodeProcess(process.handle.get(), &code);
    return static_cast<long>(code);
}

MessageBoxAnswerer::MessageBoxAnswerer(int button, DWORD timeoutMs)
    : button_(button), timeoutMs_(timeoutMs) {
    thread_.reset(::CreateThread(nullptr, 0, &Run, this, 0, nullptr));
}

MessageBoxAnswerer::~MessageBoxAnswerer() {
    Text();
}

std::wstring MessageBoxAnswerer::Text() {
    if (thread_) {
        ::WaitForSingleObject(thread_.get(), INFINITE);
        thread_.reset();
    }
    return text_;
}

DWORD WINAPI MessageBoxAnswerer::Run(LPVOID param) {
    auto* self = static_cast<MessageBoxAnswerer*>(param);
    DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < self->timeoutMs_) {
        for (HWND box = ::FindWindowExW(nullptr, nullptr, L"#32770", nullptr); box != nullptr;
             box = ::FindWindowExW(nullptr, box, L"#32770", nullptr)) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(box, &owner);
            if (owner != ::GetCurrentProcessId() || !::IsWindowVisible(box)) continue;
            // The message is the box's longest static text (the icon is a static too).
            std::wstring longest;
            for (HWND child = ::FindWindowExW(box, nullptr, L"Static", nullptr); child != nullptr;
                 child = ::FindWindowExW(box, child, L"Static", nullptr)) {
                wchar_t buffer[1024] = L"";
                ::GetWindowTextW(child, buffer, 1024);
                if (std::wstring(buffer).size() > longest.size()) longest = buffer;
            }
            self->text_ = longest;
            ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(self->button_, BN_CLICKED), 0);
            return 0;
        }
        ::Sleep(20);
    }
    return 0;
}

PellacorUnderTest::PellacorUnderTest() {
    process_ = Start(ProgramPath(L"Pellacor.exe"));
    if (process_.handle) window_ = WaitForPellacorWindow(process_.id);
}

PellacorUnderTest::~PellacorUnderTest() {
    if (!process_.handle) return;
    if (window_ != nullptr) ::PostMessageW(window_, WM_CLOSE, 0, 0);
    if (WaitForExit(process_, 5000) == -1000) {
        ADD_FAILURE() << "Pellacor did not end on WM_CLOSE";
        ::TerminateProcess(process_.handle.get(), 1);
    }
}

}  // namespace testing_support
