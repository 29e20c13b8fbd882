#include "app/watchdog.h"

#include <winternl.h>

#include "framework/handles.h"

namespace {
using NtQueryInformationProcessFn = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG,
                                                     PULONG);
}

DWORD GetParentProcessId(DWORD processId) {
    auto query = reinterpret_cast<NtQueryInformationProcessFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll"), "NtQueryInformationProcess")));
    fw::UniqueKernelHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (query == nullptr || !process) return static_cast<DWORD>(-1);
    // The platform's own record: its fields are pointer-sized in a 64-bit build.
    PROCESS_BASIC_INFORMATION info{};
    if (query(process.get(), ProcessBasicInformation, &info, sizeof info, nullptr) != 0)
        return static_cast<DWORD>(-1);
    return static_cast<DWORD>(info.InheritedFromUniqueProcessId);
}

void CALLBACK ParentWatchTimerProc(HWND hwnd, UINT, UINT_PTR timerId, DWORD) {
    DWORD parentId = GetParentProcessId(::GetCurrentProcessId());
    fw::UniqueKernelHandle parent(::OpenProcess(PROCESS_ALL_ACCESS, FALSE, parentId));
    // A parent that has ended can still be opened while anyone holds a handle to it; only one
    // that is still running keeps us alive.
    if (parent && ::WaitForSingleObject(parent.get(), 0) == WAIT_TIMEOUT) return;
    ::KillTimer(hwnd, timerId);
    // The program's ordinary ending, with exit code 0: open jobs end without saving, and their
    // temporary files go. Loops of message boxes in hand see the quit too and give it back.
    ::PostQuitMessage(0);
}
