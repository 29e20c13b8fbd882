// What the job tests share: a fresh Pellacor with fresh settings, the driver's side of the pipe,
// and someone at the desktop who answers Pellacor's message boxes.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/pellacor_client.h"
#include "common/pipe_packet.h"
#include "framework/handles.h"
#include "tests/app/test_support.h"
#include "tests/support/temp_folder.h"

namespace jobs_test {

// Waits up to `ms` for `done`.
template <typename Condition>
bool WaitUntil(Condition done, DWORD ms = 5000) {
    for (DWORD start = ::GetTickCount(); !done(); ::Sleep(20))
        if (::GetTickCount() - start > ms) return false;
    return true;
}

// Settings under the program's key in the current user's hive.
void ClearSettings();
void SetSetting(const wchar_t* name, const std::wstring& text);
std::wstring ReadSetting(const wchar_t* name);
DWORD ReadNumberSetting(const wchar_t* name);
// Silent mode, saving to `path`.
void SetSilent(const std::wstring& path);

// One pipe connection, as one printer driver's job uses it. Every call answers 0 or -1 when
// the pipe broke.
class Driver {
public:
    Driver();
    explicit operator bool() const { return pipe_.IsOpen(); }
    // Closes the connection, as a driver that goes away does.
    void Close() { pipe_.Close(); }
    // The job id of the reply.
    int32_t Start(const std::wstring& document, int32_t colorMode = 2);
    // The reply's command: the one sent, or 0 for a failed page or document.
    int32_t Page(int32_t jobId, const std::wstring& file, const std::wstring& form = L"Letter",
                 int32_t orientation = 1);
    int32_t End(int32_t jobId);

private:
    PipePacket RoundTrip(const PipePacket& request);
    pellacor::Connection pipe_;
};

using testing_support::TempFolder;

// The destination dialog's controls, used from outside as the user would.
void Type(HWND dialog, int id, const std::wstring& text);  // WM_SETTEXT, as a paste would
void Click(HWND dialog, int id);                           // BM_CLICK
// Types the output name and clicks Create.
void Accept(HWND dialog, const std::wstring& path);

bool FileExists(const std::wstring& path);
// Files in the temporary folder whose names start with `prefix`, sorted.
std::vector<std::wstring> TempFiles(const std::wstring& prefix);
// A destination dialog of `processId` whose job is silent (its window is never shown), not
// `other`, or null after `ms`.
HWND WaitForSilentDialog(DWORD processId, HWND other = nullptr, DWORD ms = 5000);
// A file's bytes; empty when it cannot be read.
std::string Bytes(const std::wstring& path);
// A page file of `width` x `height` pixels as the driver writes it.
void WritePage(const std::wstring& path, int width = 300, int height = 200);

// A test with its own Pellacor, started after the settings were cleared.
class JobTest : public ::testing::Test {
protected:
    JobTest();
    DWORD processId() const { return pellacor_.process().id; }
    HWND frame() const { return pellacor_.window(); }
    // The destination dialog on screen, not `other`.
    HWND Dialog(HWND other = nullptr) const;
    // Starts a job whose destination dialog the user answers with `answer`; the reply's job id.
    // `shown` receives the dialog. A dialog that never shows ends Pellacor, and the job with it.
    int32_t StartAnswered(Driver& driver, const std::wstring& document,
                          const std::function<void(HWND)>& answer, HWND* shown = nullptr);

    struct Cleared {
        Cleared() { ClearSettings(); }
    } cleared_;
    testing_support::PellacorUnderTest pellacor_;
    // Answers every message box of Pellacor with OK, until a test leaves them to itself.
    std::unique_ptr<testing_support::MessageBoxAnswerer> boxes_ =
        std::make_unique<testing_support::MessageBoxAnswerer>(IDOK, pellacor_.process().id);
};

}  // namespace jobs_test
