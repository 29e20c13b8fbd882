#include "framework/dialog.h"

#include "framework/win_app.h"

// The dialog manager calls this from inside the subclassed window's default processing; only
// the initialisation is ours, everything else the dialog manager does itself.
INT_PTR CALLBACK FrameworkDlgProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd));
    if (dialog == nullptr) return TRUE;
    const bool modal = dialog->m_modal;
    try {
        return dialog->OnInitDialog();
    } catch (...) {
        // WM_INITDIALOG has no failure value: a dialog that could not set itself up is ended
        // before it shows, so that DoModal returns -1 and Create FALSE.
        if (modal)
            ::EndDialog(hwnd, -1);
        else
            ::DestroyWindow(hwnd);
        return FALSE;
    }
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDTemplate = templateId;
    if (parent != nullptr) m_pParentWnd = parent;
    HookWindowCreate(this);
    HWND hwnd = ::CreateDialogParamW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(templateId),
                                     m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr,
                                     &FrameworkDlgProc, 0);
    UnhookWindowCreate();
    // A dialog that failed to initialise has already been destroyed and detached.
    return hwnd != nullptr && m_hWnd == hwnd;
}

INT_PTR CDialog::DoModal() {
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    CWinApp* app = AfxGetApp();
    if (owner == nullptr && app != nullptr && app->m_pMainWnd != nullptr)
        owner = ::GetLastActivePopup(app->m_pMainWnd->m_hWnd);
    m_modal = true;
    HookWindowCreate(this);
    INT_PTR result = ::DialogBoxParamW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(m_nIDTemplate),
                                       owner, &FrameworkDlgProc, 0);
    UnhookWindowCreate();
    m_modal = false;
    return result;
}

void CDialog::EndDialog(int result) {
    if (m_hWnd != nullptr) ::EndDialog(m_hWnd, result);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
        return TRUE;
    } catch (const CUserException&) {
        return FALSE;
    }
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDOK:
                OnOK();
                return TRUE;
            case IDCANCEL:
                OnCancel();
                return TRUE;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    // A modal dialog's own loop does this; a modeless one needs it for Tab, Enter and Escape.
    bool input = (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
                 (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST);
    return !m_modal && input && ::IsDialogMessageW(m_hWnd, msg);
}
