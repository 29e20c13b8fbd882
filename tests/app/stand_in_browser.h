// The stand-in browser registered, in this test's own registry, as the program that opens ".htm"
// files and web addresses.
#pragma once

#include <string>

namespace testing_support {

class StandInBrowser {
public:
    // Copies stand_in_browser.exe into `folder` (made under the temporary folder) and registers
    // it: ".htm" files are opened with the copy directly, web addresses through the shell with
    // "-shell" before the address, so that a test sees which road an address took.
    explicit StandInBrowser(const wchar_t* folder);

    const std::wstring& path() const { return path_; }
    // The command line the copy was last started with, waiting up to `ms` for it; empty when
    // it was not started. Forgets it, so the next call waits for the next start.
    std::wstring TakeCommandLine(unsigned ms = 10000);
    // TRUE when the copy has been started since the last TakeCommandLine: it is running or has
    // left its line. Starting a program returns only once its process exists, so once the code
    // that might have started it has returned, the answer is final.
    bool Started() const;

private:
    std::wstring path_;
};

}  // namespace testing_support
