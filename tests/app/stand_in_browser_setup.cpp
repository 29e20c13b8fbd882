#include "tests/app/stand_in_browser.h"

#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <vector>

#include "framework/handles.h"
#include "tests/app/test_support.h"

namespace testing_support {

namespace {

// Creates the key, or opens it if it exists, and writes its unnamed default value as REG_SZ. A
// failed ASSERT returns from this helper only, so the constructor goes on with the next key.
void SetDefaultValue(HKEY root, const std::wstring& subkey, const std::wstring& text) {
    fw::UniqueRegKey key;
    ASSERT_EQ(::RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                key.put(), nullptr),
              ERROR_SUCCESS)
        << subkey;
    // The size counts the terminating NUL: a 10-character text is written as (10 + 1) * 2 = 22
    // bytes.
    ASSERT_EQ(
        ::RegSetValueExW(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
        ERROR_SUCCESS)
        << subkey;
}

// Any readable attributes count, so a folder of that name also counts as existing.
bool FileExists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Compares the full image path of each process with `program`, ignoring case. Processes that
// cannot be opened with limited query rights, or whose path does not fit in MAX_PATH, are skipped.
// When no snapshot can be taken, the answer is false.
bool ProcessRuns(const std::wstring& program) {
    fw::UniqueKernelHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
        fw::UniqueKernelHandle process(
            ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
        wchar_t path[MAX_PATH] = L"";
        DWORD length = MAX_PATH;
        if (process && ::QueryFullProcessImageNameW(process.get(), 0, path, &length) &&
            ::lstrcmpiW(path, program.c_str()) == 0)
            return true;
    }
    return false;
}

}  // namespace

// GetTempPathW returns a path ending in a backslash, so `folder` is appended directly. A failed
// CreateDirectoryW is ignored, which covers a folder left by an earlier test. CopyFileW with FALSE
// overwrites an earlier copy. The old log is deleted so that its line is not taken for a new
// start.
StandInBrowser::StandInBrowser(const wchar_t* folder) {
    wchar_t temp[MAX_PATH] = L"";
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring directory = std::wstring(temp) + folder;
    ::CreateDirectoryW(directory.c_str(), nullptr);
    path_ = directory + L"\\browser.exe";
    EXPECT_TRUE(::CopyFileW(ProgramPath(L"stand_in_browser.exe").c_str(), path_.c_str(), FALSE));
    ::DeleteFileW((path_ + L".log").c_str());

    // Both hives: the merged classes view prefers the user's entries where it has them.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        // The open command quotes both the program path and "%1", so paths with spaces reach the
        // copy as one argument each.
        SetDefaultValue(root, L"Software\\Classes\\.htm", L"PellacorTest.Page");
        SetDefaultValue(root, L"Software\\Classes\\PellacorTest.Page\\shell\\open\\command",
                        L"\"" + path_ + L"\" \"%1\"");
        for (const wchar_t* scheme : {L"http", L"https"})
            SetDefaultValue(
                root, std::wstring(L"Software\\Classes\\") + scheme + L"\\shell\\open\\command",
                L"\"" + path_ + L"\" -shell \"%1\"");
    }
}

// Polls every 20 ms. The do-while makes one attempt even when `ms` is 0, and the unsigned
// subtraction of tick counts stays correct across a wrap. The log only appears by rename after it
// has been fully written, so any log that opens holds a complete line.
std::wstring StandInBrowser::TakeCommandLine(unsigned ms) {
    std::wstring log = path_ + L".log";
    DWORD start = ::GetTickCount();
    do {
        fw::UniqueKernelHandle file(::CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                  nullptr, OPEN_EXISTING, 0, nullptr));
        if (file) {
            // The size in bytes is divided into wide characters, and the result is cut to what
            // ReadFile actually returned.
            std::vector<wchar_t> text(::GetFileSize(file.get(), nullptr) / sizeof(wchar_t));
            DWORD read = 0;
            ::ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)),
                       &read, nullptr);
            file.reset();
            ::DeleteFileW(log.c_str());
            return std::wstring(text.data(), read / sizeof(wchar_t));
        }
        ::Sleep(20);
    } while (::GetTickCount() - start < ms);
    return {};
}

// Checking the partial file covers a copy caught in the middle of writing, and ProcessRuns covers
// one that is still starting.
bool StandInBrowser::Started() const {
    return FileExists(path_ + L".log") || FileExists(path_ + L".log.part") || ProcessRuns(path_);
}

}  // namespace testing_support
