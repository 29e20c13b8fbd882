#include "tests/mail/stand_in_mapi_setup.h"

#include "framework/handles.h"
#include "tests/support/processes.h"

namespace testing_support {

void UseMailLibrary(MailLibrary library) {
    fw::UniqueRegKey overrides;
    // The override is written under HKEY_CURRENT_USER. If the key cannot be created, the value is
    // not set and no error is reported, but the folder choice below still happens.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", 0, nullptr, 0,
                          KEY_SET_VALUE, nullptr, overrides.put(), nullptr) == ERROR_SUCCESS) {
        // sizeof native counts the terminating zero, which REG_SZ data includes: 7 wide characters
        // of 2 bytes each, 14 bytes.
        static const wchar_t native[] = L"native";
        ::RegSetValueExW(overrides.get(), L"mapi32", 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(native), sizeof native);
    }
    // The libraries sit in folders of their own: one beside the program would always win.
    switch (library) {
        case MailLibrary::StandIn:
            ::SetDllDirectoryW(ProgramPath(L"mail-stand-in").c_str());
            break;
        case MailLibrary::WithoutSendMail:
            ::SetDllDirectoryW(ProgramPath(L"mail-no-entry").c_str());
            break;
        case MailLibrary::None:
            ::SetDllDirectoryW(L"");  // not even the current folder
            break;
    }
}

// Any record left over from an earlier run is deleted before the path is published, so TakeCall
// only sees calls made after construction. The result code starts at 0.
StandInMapi::StandInMapi() : record_(TempFolder() + L"stand-in-mapi.rec") {
    ::DeleteFileW(record_.c_str());
    ::SetEnvironmentVariableW(L"STAND_IN_MAPI_RECORD", record_.c_str());
    SetResult(0);
}

StandInMapi::~StandInMapi() {
    ::SetEnvironmentVariableW(L"STAND_IN_MAPI_RECORD", nullptr);
    ::SetEnvironmentVariableW(L"STAND_IN_MAPI_RESULT", nullptr);
    ::DeleteFileW(record_.c_str());
}

void StandInMapi::SetResult(unsigned long code) {
    ::SetEnvironmentVariableW(L"STAND_IN_MAPI_RESULT", std::to_wstring(code).c_str());
}

// The record is deleted after reading, so the next take only sees calls made after this one.
std::optional<MapiCall> StandInMapi::TakeCall() {
    std::optional<MapiCall> call = ReadMapiCall(record_);
    ::DeleteFileW(record_.c_str());
    return call;
}

// The buffer starts empty, so a failed GetTempPathW that writes nothing yields an empty string.
std::wstring TempFolder() {
    wchar_t folder[MAX_PATH + 1] = L"";
    ::GetTempPathW(MAX_PATH + 1, folder);
    return folder;
}

// The file is created or truncated, and the bytes go out in a single WriteFile. A file that cannot
// be created is skipped without any error.
void WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    fw::UniqueKernelHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file)
        ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

bool FileExists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// This takes two passes: the first, with no buffer, measures the bytes needed, and the second
// fills a string of exactly that size. Because the length is explicit, no terminating zero is
// counted. An empty input or a failed measure gives an empty string.
std::string Ansi(const std::wstring& text) {
    int size = ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                     0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), ansi.data(),
                              size, nullptr, nullptr);
    return ansi;
}

std::wstring ShortPath(const std::wstring& path) {
    wchar_t shortPath[4096] = L"";
    DWORD length = ::GetShortPathNameW(path.c_str(), shortPath, 4096);
    // As with the environment helper, a zero length (failure, for example a path that does not
    // exist) or a size of 4096 or more that did not fit gives an empty string.
    return length > 0 && length < 4096 ? std::wstring(shortPath, length) : std::wstring();
}

}  // namespace testing_support
