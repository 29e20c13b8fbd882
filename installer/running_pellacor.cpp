/*
 * Loads the uninstall library from the install folder and calls its initialize export. It waits
 * for the running program's process to end, then calls the uninitialize export. The library is
 * freed when its handle leaves scope.
 */
#include "installer/running_pellacor.h"

#include "framework/handles.h"
#include "uninstall/uncoil.h"

namespace setup {

namespace {

// Taken before Uncoil asks it to end, so that the wait is for that very process.
fw::UniqueKernelHandle OpenRunningPellacor() {
    // Finds the running instance by its window class; with no window there is nothing to wait for,
    // and the handle stays empty.
    HWND window = FindWindowA(kPellacorClassName, nullptr);
    if (window == nullptr) return {};
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return fw::UniqueKernelHandle(OpenProcess(SYNCHRONIZE, FALSE, processId));
}

}  // namespace

UncoilOutcome CallUncoil(const std::wstring& folder, DWORD waitMs) {
    UncoilOutcome outcome;
    const std::wstring path = folder + L"Uncoil.dll";
    fw::UniqueModule uncoil(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!uncoil) return outcome;
    auto initialize = reinterpret_cast<UncoilExport>(
        reinterpret_cast<void*>(GetProcAddress(uncoil.get(), "UninstInitialize")));
    auto uninitialize = reinterpret_cast<UncoilExport>(
        reinterpret_cast<void*>(GetProcAddress(uncoil.get(), "UninstUnInitialize")));
    if (initialize == nullptr || uninitialize == nullptr) return outcome;
    outcome.loaded = true;

    // Opened before initialize asks the process to end, so the handle keeps that process's id from
    // being reused before the wait.
    fw::UniqueKernelHandle pellacor = OpenRunningPellacor();
    outcome.pellacorWasRunning = static_cast<bool>(pellacor);
    outcome.initializeResult = initialize(0, 0, 0);
    if (pellacor)
        outcome.pellacorEnded = WaitForSingleObject(pellacor.get(), waitMs) == WAIT_OBJECT_0;
    uninitialize(0, 0, 0);
    return outcome;
}

}  // namespace setup
