/*
 * Each object gets its own folder under the temporary path, named from the process id and a
 * counter, and removes it with its contents on destruction, ignoring errors.
 */
#include "tests/support/temp_folder.h"

#include <windows.h>

#include <filesystem>

namespace testing_support {

TempFolder::TempFolder() {
    wchar_t temp[MAX_PATH + 1] = L"";
    ::GetTempPathW(MAX_PATH, temp);
    static int serial = 0;
    path_ = std::wstring(temp) + L"test folder " + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(++serial);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace testing_support
