/*
 * Starts a program as a child of the desktop shell's process instead of the caller's, through the
 * parent-process attribute, so it inherits the shell's token and session. Failures come back as
 * Windows error codes.
 */
#include "installer/shell_child.h"

#include <vector>

#include "framework/handles.h"

namespace setup {

namespace {

// A failing call may leave the last error at zero; the fallback keeps such a failure from reading
// as success.
DWORD LastErrorOr(DWORD fallback) {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : fallback;
}

// Frees the list that InitializeProcThreadAttributeList filled, whatever path leaves.
class AttributeList {
public:
    AttributeList() {
        SIZE_T size = 0;
        // The first call only reports the size needed for one attribute. If the second call fails,
        // list_ stays null, which the caller checks.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!storage_.empty() && InitializeProcThreadAttributeList(list, 1, 0, &size)) list_ = list;
    }
    ~AttributeList() {
        if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
    }
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

private:
    std::vector<char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

DWORD StartAsShellChild(const std::wstring& program) {
    // A desktop without a registered shell (Wine's) has its desktop window owned by the process
    // that keeps the desktop; on Windows that one belongs to the system and cannot be opened.
    HWND shellWindow = GetShellWindow();
    if (shellWindow == nullptr) shellWindow = GetDesktopWindow();
    DWORD shellId = 0;
    if (shellWindow == nullptr || GetWindowThreadProcessId(shellWindow, &shellId) == 0)
        return ERROR_NOT_FOUND;
    // The parent-process attribute requires this access on the handle.
    fw::UniqueKernelHandle shell(OpenProcess(PROCESS_CREATE_PROCESS, FALSE, shellId));
    if (!shell) return LastErrorOr(ERROR_ACCESS_DENIED);

    AttributeList attributes;
    HANDLE parent = shell.get();
    if (attributes.get() == nullptr ||
        !UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_PARENT_PROCESS,
                                   &parent, sizeof parent, nullptr, nullptr))
        return LastErrorOr(ERROR_GEN_FAILURE);

    // The working folder is everything up to the program's last backslash. With no backslash it is
    // empty, and the child inherits the current folder.
    std::wstring folder = program.substr(0, program.find_last_of(L'\\') + 1);
    // Quoted so that a path with spaces stays one argument; CreateProcessW may write to the
    // command line, so it gets a mutable copy.
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = attributes.get();
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        EXTENDED_STARTUPINFO_PRESENT, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &process))
        return LastErrorOr(ERROR_GEN_FAILURE);
    // Both handles close on return; the child keeps running, unwaited.
    fw::UniqueKernelHandle thread(process.hThread);
    fw::UniqueKernelHandle child(process.hProcess);
    return ERROR_SUCCESS;
}

}  // namespace setup
