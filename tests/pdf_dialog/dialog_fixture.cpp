/*
 * Registry and control helpers, plus the fixture that owns each test's dialog. Settings go under
 * settings::kKey, in HKEY_CURRENT_USER by default. ClearSettings removes that key from both the
 * user and the machine hive, so a test sees only what it writes. Controls are found by id and
 * driven with sent messages, so the dialog's handlers have run by the time a helper returns. SetUp
 * makes the hidden owner and installs it as the application's main window before Open creates a
 * dialog, and TearDown destroys the dialog before the owner.
 */
#include "tests/pdf_dialog/dialog_fixture.h"

#include "common/settings.h"
#include "tests/support/processes.h"

namespace dialog_test {

// Results are not checked, so a key that is already absent just stays absent.
void ClearSettings() {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, settings::kKey);
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, settings::kKey);
}

void SetText(const wchar_t* name, const std::wstring& text, HKEY root) {
    // The byte count includes the terminating null: a 5-character text is stored as 12 bytes. A
    // failed ASSERT leaves only this helper, not the calling test.
    ASSERT_EQ(::RegSetKeyValueW(root, settings::kKey, name, REG_SZ, text.c_str(),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

void SetNumber(const wchar_t* name, DWORD number) {
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, settings::kKey, name, REG_DWORD, &number,
                                sizeof number),
              ERROR_SUCCESS);
}

std::wstring TextOf(HWND dialog, int id) {
    // Longer text is cut to 1023 characters. The buffer starts empty, so an empty string results
    // if nothing is copied.
    wchar_t text[1024] = L"";
    ::GetDlgItemTextW(dialog, id, text, 1024);
    return text;
}

bool Checked(HWND dialog, int id) {
    return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

bool Enabled(HWND dialog, int id) {
    return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE;
}

bool Visible(HWND dialog, int id) {
    // Reads the WS_VISIBLE style bit instead of calling IsWindowVisible, so a control counts as
    // shown even while the dialog itself is hidden.
    return (::GetWindowLongW(::GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

void TryToChange(HWND dialog, int id) {
    // For these four ids a real BM_CLICK comes first. Every id then gets the BN_CLICKED
    // notification sent straight to the dialog, which reaches its handler even when the control is
    // disabled.
    if (id == 1014 || id == 1015 || id == 1021 || id == 1022) Click(dialog, id);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

void StoreSilentPassword(const std::wstring& password) {
    testing_support::Process tool = testing_support::Start(
        testing_support::ProgramPath(L"vaultine-tool.exe"), L"store \"" + password + L"\"");
    ASSERT_TRUE(tool.handle);
    // Exit code 0 within 30 seconds is taken as a successful store.
    ASSERT_EQ(testing_support::WaitForExit(tool, 30000), 0);
}

std::wstring ProgramFolder() {
    std::wstring dll = testing_support::ProgramPath(L"Vaultine.dll");
    // Cuts at the last backslash, so the folder has no trailing separator.
    return dll.substr(0, dll.find_last_of(L'\\'));
}

void Type(HWND dialog, int id, const std::wstring& text) {
    ::SendMessageW(::GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Click(HWND dialog, int id) {
    ::SendMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void DestinationDialog::SetUp() {
    ClearSettings();
    // WS_POPUP without WS_VISIBLE keeps the owner hidden for the whole test.
    ASSERT_TRUE(
        owner_.CreateEx(0, L"Static", L"frame", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    app_.m_pMainWnd = &owner_;
}

void DestinationDialog::TearDown() {
    // The dialog goes first, while its owner window still exists.
    dialog_.reset();
    app_.m_pMainWnd = nullptr;
    owner_.DestroyWindow();
}

CPellacorDlg& DestinationDialog::Open(const std::wstring& document, bool silent, int colorMode) {
    // Replaces any earlier dialog, so a test may call Open again, as the loops do. The setters run
    // before Create so the new window starts from them.
    dialog_ = std::make_unique<CPellacorDlg>(&owner_);
    dialog_->SetFileName(document);
    dialog_->SetPrinterColor(colorMode);
    dialog_->SetSilentMode(silent);
    EXPECT_TRUE(dialog_->Create());
    return *dialog_;
}

void DestinationDialog::Pump() {
    MSG msg;
    // PM_NOREMOVE only checks that something is waiting, and PumpMessage then takes and dispatches
    // it. The loop ends when the queue is empty or PumpMessage returns false on WM_QUIT.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && app_.PumpMessage()) {
    }
}

}  // namespace dialog_test
