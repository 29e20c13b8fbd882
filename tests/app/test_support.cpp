#include "tests/app/test_support.h"

#include <gtest/gtest.h>

#include <cwchar>

#include "common/class_name.h"

namespace testing_support {

HWND WaitForPellacorWindow(DWORD processId, DWORD ms) {
    DWORD start = ::GetTickCount();
    do {
        for (HWND hwnd = ::FindWindowExW(nullptr, nullptr, kPellacorClassName, nullptr);
             hwnd != nullptr; hwnd = ::FindWindowExW(nullptr, hwnd, kPellacorClassName, nullptr)) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(hwnd, &owner);
            if (owner == processId) return hwnd;
        }
        ::Sleep(20);
    } while (::GetTickCount() - start < ms);
    return nullptr;
}

HWND WaitForDestinationDialog(DWORD processId, DWORD ms, HWND other) {
    DWORD start = ::GetTickCount();
    do {
        for (HWND hwnd = ::FindWindowExW(nullptr, nullptr, L"#32770", nullptr); hwnd != nullptr;
             hwnd = ::FindWindowExW(nullptr, hwnd, L"#32770", nullptr)) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(hwnd, &owner);
            wchar_t title[64] = L"";
            ::GetWindowTextW(hwnd, title, 64);
            if (owner == processId && hwnd != other && ::IsWindowVisible(hwnd) &&
                std::wcscmp(title, L"Select PDF file destination:") == 0)
                return hwnd;
        }
        ::Sleep(20);
    } while (::GetTickCount() - start < ms);
    return nullptr;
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
