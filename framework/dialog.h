// Dialogs from resource templates, modeless (Create) or modal (DoModal).
#pragma once

#include "framework/data_exchange.h"
#include "framework/wnd.h"

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr)
        : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

    // Modeless: creates the (initially hidden or visible, as the template says) dialog window.
    // FALSE when it could not be created or OnInitDialog threw.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Modal: runs the dialog until EndDialog; owner is the parent or else the main window's
    // last active pop-up. Returns the EndDialog value, or -1 when it could not be created or
    // OnInitDialog threw.
    virtual INT_PTR DoModal();
    void EndDialog(int result);

    // FALSE: controls to members, TRUE: members to controls with checks. FALSE when a check
    // failed (the user has been told and the focus is on the control).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange*) {}

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    bool m_modal = false;

private:
    friend INT_PTR CALLBACK FrameworkDlgProc(HWND, UINT, WPARAM, LPARAM);
};

INT_PTR CALLBACK FrameworkDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
