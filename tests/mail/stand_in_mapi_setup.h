// What the mail tests set up: which MAPI32.DLL the program finds, the stand-in library's record
// and result, files for the requests.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "tests/mail/mapi_call.h"

namespace testing_support {

enum class MailLibrary {
    StandIn,          // records the call and returns the chosen code
    WithoutSendMail,  // a MAPI32.DLL without the entry point
    None,
};

// Wine's own mapi32 is turned off for this process (only a native library loads), so a plain
// LoadLibraryW(L"MAPI32.DLL") finds the library of the folder chosen here, or none at all.
void UseMailLibrary(MailLibrary library);

// The stand-in's record file and result code for this process.
class StandInMapi {
public:
    StandInMapi();
    ~StandInMapi();
    StandInMapi(const StandInMapi&) = delete;
    StandInMapi& operator=(const StandInMapi&) = delete;

    void SetResult(unsigned long code);
    // The last call recorded since the previous take; none when the stand-in was not called.
    std::optional<MapiCall> TakeCall();

private:
    std::wstring record_;
};

// The temporary folder, ending in a backslash.
std::wstring TempFolder();
void WriteWholeFile(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);
// `text` in the ANSI code page, as the program converts it.
std::string Ansi(const std::wstring& text);
std::wstring ShortPath(const std::wstring& path);

}  // namespace testing_support
