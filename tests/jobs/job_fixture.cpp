/*
 * Helpers behind the job tests: registry settings under the program's key, a Driver that sends one
 * packet per call on its own pipe connection and returns a single field of the reply, window
 * helpers that work dialog controls by message, temporary-folder and file checks, and JobTest's
 * waits for destination dialogs. A reply can be held until the user answers, so StartAnswered runs
 * Start on a second thread while the calling thread finds and answers the dialog.
 */
#include "tests/jobs/job_fixture.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "client/pellacor_client.h"
#include "common/settings.h"
#include "res/destination_ids.h"
#include "tests/imaging/test_images.h"

namespace jobs_test {

// The whole key goes with all its values; the result is not checked, so clearing settings that
// were never written is fine.
void ClearSettings() {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, settings::kKey);
}

void SetSetting(const wchar_t* name, const std::wstring& text) {
    // The byte count includes the terminating null: "No" is 3 wide characters, 6 bytes.
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, settings::kKey, name, REG_SZ, text.c_str(),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

std::wstring ReadSetting(const wchar_t* name) {
    wchar_t text[1024] = L"";
    DWORD size = sizeof text;
    // A missing value, a value of another type or one longer than the 1024-character buffer all
    // fail here and read as an empty string.
    if (::RegGetValueW(HKEY_CURRENT_USER, settings::kKey, name, RRF_RT_REG_SZ, nullptr, text,
                       &size) != ERROR_SUCCESS)
        return L"";
    return text;
}

DWORD ReadNumberSetting(const wchar_t* name) {
    DWORD number = 0, size = sizeof number;
    // A missing or non-DWORD value reads as 0, the same as a stored 0.
    if (::RegGetValueW(HKEY_CURRENT_USER, settings::kKey, name, RRF_RT_REG_DWORD, nullptr, &number,
                       &size) != ERROR_SUCCESS)
        return 0;
    return number;
}

void SetSilent(const std::wstring& path) {
    SetSetting(L"SilentMode", L"Yes");
    SetSetting(L"SilentFilePathName", path);
}

Driver::Driver() {
    pipe_.Open();
}

PipePacket Driver::RoundTrip(const PipePacket& request) {
    PipePacket reply;
    // With kWaitForever a reply held by a dialog blocks this thread until the user answers; any
    // failed exchange comes back as the packet MakePacket builds from -1 and -1 instead.
    if (pipe_.Exchange(request, reply, pellacor::kWaitForever) != pellacor::Status::kOk)
        return pellacor::MakePacket(-1, -1);
    return reply;
}

int32_t Driver::Start(const std::wstring& document, int32_t colorMode) {
    PipePacket request = pellacor::MakePacket(CMD_STARTDOC, 12345);
    WritePacketString(request.documentName, pellacor::ToU16(document));
    request.colorMode = colorMode;
    return RoundTrip(request).jobId;
}

int32_t Driver::Page(int32_t jobId, const std::wstring& file, const std::wstring& form,
                     int32_t orientation) {
    PipePacket request = pellacor::MakePacket(CMD_ADD_PAGE, jobId);
    WritePacketString(request.pageFile, pellacor::ToU16(file));
    WritePacketString(request.formName, pellacor::ToU16(form));
    request.orientation = orientation;
    // Only the reply's command is returned: CMD_ADD_PAGE when the page was taken, 0 when it
    // failed.
    return RoundTrip(request).command;
}

int32_t Driver::End(int32_t jobId) {
    return RoundTrip(pellacor::MakePacket(CMD_ENDDOC, jobId)).command;
}

// SendMessageW returns only after the control has handled the message; a click that must not wait
// is posted instead.
void Type(HWND dialog, int id, const std::wstring& text) {
    ::SendMessageW(::GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Click(HWND dialog, int id) {
    ::SendMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// The name goes in first so that it is in the box when Create's handler runs.
void Accept(HWND dialog, const std::wstring& path) {
    Type(dialog, IDC_FILE_NAME, path);
    Click(dialog, IDOK);
}

// Any attributes count, so a folder at `path` also exists.
bool FileExists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The error_code overload makes an unreadable temporary folder an empty list rather than an
// exception; the names are sorted so two lists can be compared with ==.
std::vector<std::wstring> TempFiles(const std::wstring& prefix) {
    wchar_t temp[MAX_PATH + 1] = L"";
    ::GetTempPathW(MAX_PATH, temp);
    std::vector<std::wstring> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(temp, error)) {
        std::wstring name = entry.path().filename().wstring();
        // rfind from position 0 matches only at the start, so this is a starts-with test.
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

HWND WaitForSilentDialog(DWORD processId, HWND other, DWORD ms) {
    // Unlike JobTest::Dialog, this passes a trailing false and waits 5000 ms by default instead of
    // 10000.
    return testing_support::WaitForDestinationDialog(processId, ms, other, false);
}

std::string Bytes(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    // A file that cannot be opened leaves the stream failed, the two iterators compare equal at
    // once, and the result is empty.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WritePage(const std::wstring& path, int width, int height) {
    testimg::BmpLayout layout;
    layout.width = width;
    layout.height = height;
    testimg::WriteFile(path, testimg::MakeBmp(
                                 layout, [](int, int) { return 0; },
                                 [](int x, int y) { return testimg::Pattern(x, y); }));
}

JobTest::JobTest() = default;

HWND JobTest::Dialog(HWND other) const {
    return testing_support::WaitForDestinationDialog(processId(), 10000, other);
}

int32_t JobTest::StartAnswered(Driver& driver, const std::wstring& document,
                               const std::function<void(HWND)>& answer, HWND* shown) {
    int32_t id = 0;
    // `id` is written on the job's thread and read only after join.
    std::thread job([&] { id = driver.Start(document); });
    HWND dialog = Dialog();
    if (dialog != nullptr)
        answer(dialog);
    else
        ::PostMessageW(frame(), WM_CLOSE, 0, 0);
    job.join();
    if (shown != nullptr) *shown = dialog;
    return id;
}

}  // namespace jobs_test
