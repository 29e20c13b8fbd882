// What the destination dialog's tests share: a hidden owner, the settings in the registry, the
// dialog's controls read and driven as a user would.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/win_app.h"
#include "framework/wnd.h"
#include "pdf/pellacor_dlg.h"
#include "tests/support/temp_folder.h"

namespace dialog_test {

// Settings under the program's key; every test starts from none.
void ClearSettings();
void SetText(const wchar_t* name, const std::wstring& text, HKEY root = HKEY_CURRENT_USER);
void SetNumber(const wchar_t* name, DWORD number);
// Stores "SilentPassword" and its confirmation enciphered, with vaultine-tool as an
// administrator would.
void StoreSilentPassword(const std::wstring& password);
// The folder of the test program, where Vaultine.dll is: what "Location" names.
std::wstring ProgramFolder();

std::wstring TextOf(HWND dialog, int id);
bool Checked(HWND dialog, int id);
bool Enabled(HWND dialog, int id);
bool Visible(HWND dialog, int id);
void Type(HWND dialog, int id, const std::wstring& text);  // WM_SETTEXT, as a paste would
void Click(HWND dialog, int id);                           // BM_CLICK
// What a program can do to a locked choice: BM_CLICK on a check box or a mode button, and the
// notification a click would send, for every control. (Under Wine, BM_CLICK on a disabled
// automatic radio button whose whole group is disabled never returns: Wine's own group walk
// loops before the dialog hears anything.)
void TryToChange(HWND dialog, int id);

using testing_support::TempFolder;

class DestinationDialog : public ::testing::Test {
public:
    // A dialog made as the job queue makes it; its window exists and is hidden.
    CPellacorDlg& Open(const std::wstring& document = L"Test Description", bool silent = false,
                       int colorMode = 2);
    HWND hwnd() const { return dialog_->m_hWnd; }
    // Runs the messages waiting, as the job queue's nested pump would.
    void Pump();

protected:
    void SetUp() override;
    void TearDown() override;

    CWinApp app_;
    CWnd owner_;
    std::unique_ptr<CPellacorDlg> dialog_;
};

}  // namespace dialog_test
