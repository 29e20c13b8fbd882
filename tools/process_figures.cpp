/*
 * Reads a process's handle count, memory counters and thread count, and opens the running
 * Pellacor's process, found through its hidden window, to read them.
 */
#include "tools/process_figures.h"

#include <psapi.h>
#include <tlhelp32.h>

#include "common/class_name.h"

bool ReadProcessFigures(HANDLE process, ProcessFigures& figures) {
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (!::GetProcessHandleCount(process, &figures.handles) ||
        !::K32GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                                   sizeof memory))
        return false;
    figures.privateBytes = memory.PrivateUsage;
    figures.workingSet = memory.WorkingSetSize;
    figures.peakWorkingSet = memory.PeakWorkingSetSize;
    const DWORD id = ::GetProcessId(process);
    // The snapshot covers every thread in the system, and only those owned by this process are
    // counted; if it cannot be taken, Thread32First fails and threads stays 0 while the call still
    // returns true.
    fw::UniqueKernelHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    figures.threads = 0;
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more;
         more = ::Thread32Next(snapshot.get(), &entry))
        figures.threads += entry.th32OwnerProcessID == id;
    return true;
}

fw::UniqueKernelHandle OpenPellacorProcess() {
    HWND window = ::FindWindowW(kPellacorClassName, nullptr);
    DWORD pid = 0;
    if (window != nullptr) ::GetWindowThreadProcessId(window, &pid);
    return fw::UniqueKernelHandle(
        pid == 0 ? nullptr
                 : ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
}
