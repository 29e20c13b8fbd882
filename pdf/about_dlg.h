// The About box: program name and version, and the links to the updates and questions pages.
#pragma once

#include <string>

#include "framework/dialog.h"

class CAboutDlg : public CDialog {
public:
    // `owner`: the window it stays above and keeps disabled while it is open.
    explicit CAboutDlg(CWnd* owner = nullptr);
    ~CAboutDlg() override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnCheckForUpdates();
    void OnFrequentlyAskedQuestions();

private:
    // Opens `address (version)` in the browser and closes the box; does nothing when the
    // program's version cannot be read.
    void FollowWebLink(std::wstring (*address)(const std::wstring& version));
};
