#include "common/browser.h"

#include <shellapi.h>

#include <string>

#include "common/module_version.h"
#include "framework/handles.h"

namespace {

// The program's file name without its folder and extension.
std::wstring ExecutableStem() {
    std::wstring name = CModuleVersion::OwnModulePath();
    name = name.substr(name.find_last_of(L"\\/") + 1);
    size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0) name.resize(dot);
    return name.empty() ? L"Pellacor" : name;
}

// An empty ".htm" file that exists only so that the shell can be asked which program opens such
// files. It is made new in the temporary folder under a name nothing else has, so no file of the
// user's is ever replaced or deleted; it goes when the object goes.
class ProbeFile {
public:
    ProbeFile() {
        wchar_t folder[MAX_PATH + 1] = L"";
        DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
        if (length == 0 || length > MAX_PATH) return;
        std::wstring stem = std::wstring(folder, length) + ExecutableStem() + L"-" +
                            std::to_wstring(::GetCurrentProcessId()) + L"-";
        DWORD seed = ::GetTickCount();
        for (DWORD attempt = 0; attempt < 100; ++attempt) {
            std::wstring candidate = stem + std::to_wstring(seed + attempt) + L".htm";
            HANDLE file = ::CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                handle_.reset(file);
                path_ = candidate;
                return;
            }
            DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return;
        }
    }
    ~ProbeFile() {
        if (!handle_) return;
        handle_.reset();
        ::DeleteFileW(path_.c_str());
    }
    ProbeFile(const ProbeFile&) = delete;
    ProbeFile& operator=(const ProbeFile&) = delete;

    explicit operator bool() const { return static_cast<bool>(handle_); }
    const std::wstring& path() const { return path_; }

private:
    fw::UniqueKernelHandle handle_;
    std::wstring path_;
};

}  // namespace

void OpenUrlInBrowser(const wchar_t* url, HWND owner, HINSTANCE instance) {
    if (url == nullptr) return;
    ProbeFile probe;
    if (!probe) return;

    wchar_t browser[MAX_PATH + 1] = L"";
    auto found =
        reinterpret_cast<INT_PTR>(::FindExecutableW(probe.path().c_str(), nullptr, browser));
    if (found <= 32) return;

    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = owner;
    info.lpVerb = L"open";
    info.nShow = SW_SHOWNORMAL;
    info.hInstApp = instance;
    // The system's own browser gets the address through the shell's handling of web addresses;
    // any other browser is started with the address as its argument.
    if (std::wstring(browser).find(L"iexplore", 1) != std::wstring::npos) {
        info.lpFile = url;
    } else {
        info.lpFile = browser;
        info.lpParameters = url;
    }
    ::ShellExecuteExW(&info);
}
