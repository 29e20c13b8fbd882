/*
 * Shows the About box: OnInitDialog appends the program's product version to the version line, and
 * both link buttons go through FollowWebLink, which builds the page address from that same
 * version, opens it and closes the box.
 */
#include "pdf/about_dlg.h"

#include <string>

#include "common/browser.h"
#include "common/module_version.h"
#include "common/web_links.h"
#include "framework/win_app.h"
#include "res/resource.h"
#include "ui/typeface.h"

CAboutDlg::CAboutDlg(CWnd* owner) : CDialog(IDD_ABOUTBOX, owner) {
    // The template names the program's typeface, which must be there before the box is made.
    ui::LoadTypeface(AfxGetInstanceHandle(), IDR_TYPEFACE);
}

CAboutDlg::~CAboutDlg() = default;

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CModuleVersion version;
    if (version.ReadOwnVersionInfo()) {
        HWND line = GetDlgItem(IDC_ABOUT_VERSION);
        // The template's own text is kept and the version is appended after it; when the version
        // cannot be read, the line shows the template text alone.
        wchar_t text[256] = L"";
        ::GetWindowTextW(line, text, 256);
        ::SetWindowTextW(line, (text + version.GetStringValue(L"ProductVersion")).c_str());
    }
    return TRUE;
}

BOOL CAboutDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        // Only clicks on the two link buttons are handled here and answered TRUE; every other
        // command goes to CDialog.
        switch (LOWORD(wParam)) {
            case IDC_CHECK_FOR_UPDATES:
                OnCheckForUpdates();
                return TRUE;
            case IDC_QUESTIONS:
                OnFrequentlyAskedQuestions();
                return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CAboutDlg::OnCheckForUpdates() {
    FollowWebLink(&web_links::UpdatesAddress);
}

void CAboutDlg::OnFrequentlyAskedQuestions() {
    FollowWebLink(&web_links::QuestionsAddress);
}

void CAboutDlg::FollowWebLink(std::wstring (*address)(const std::wstring& version)) {
    CModuleVersion version;
    if (!version.ReadOwnVersionInfo()) return;
    std::wstring url = address(version.GetStringValue(L"ProductVersion"));
    // The owner may hold the top-most place, which would keep the browser behind it.
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    if (owner != nullptr)
        ::SetWindowPos(owner, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    OpenUrlInBrowser(url.c_str(), m_hWnd, AfxGetInstanceHandle());
    // The box closes only after the browser has been asked to open; an unreadable version returns
    // earlier and leaves it open.
    OnOK();
}
