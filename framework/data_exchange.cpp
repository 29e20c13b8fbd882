/*
 * Fills controls from dialog members, or reads them back with checks. Each Prepare call records
 * the control that Fail refocuses, so a DDV check must directly follow the DDX of its own control.
 * A failed check throws CUserException out of the whole exchange.
 */
#include "framework/data_exchange.h"

#include "framework/dialog.h"
#include "framework/framework_res.h"
#include "framework/message_box.h"

HWND CDataExchange::PrepareCtrl(int id) {
    HWND control = m_pDlgWnd->GetDlgItem(id);
    lastControl_ = control;
    lastIsEdit_ = false;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    HWND control = PrepareCtrl(id);
    lastIsEdit_ = true;
    return control;
}

void CDataExchange::Fail() {
    // When filling, nothing is focused or selected, but the exchange is still abandoned.
    if (m_bSaveAndValidate && lastControl_ != nullptr) {
        ::SetFocus(lastControl_);
        // Selecting the edit's whole text lets the user retype the rejected value.
        if (lastIsEdit_) ::SendMessageW(lastControl_, EM_SETSEL, 0, -1);
    }
    throw CUserException{};
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // Already attached, so a later exchange leaves it as it is.
    if (control.m_hWnd != nullptr) return;
    HWND hwnd = dx->PrepareCtrl(id);
    if (hwnd == nullptr || !control.SubclassWindow(hwnd)) dx->Fail();
}

void DDX_Text(CDataExchange* dx, int id, std::wstring& value) {
    HWND control = dx->PrepareEditCtrl(id);
    // A missing control is skipped without failing.
    if (control == nullptr) return;
    if (dx->m_bSaveAndValidate) {
        value = fw::WindowText(control);
    } else {
        ::SetWindowTextW(control, value.c_str());
    }
}

void DDV_MaxChars(CDataExchange* dx, const std::wstring& value, int maxChars) {
    if (dx->m_bSaveAndValidate) {
        if (value.size() > static_cast<size_t>(maxChars)) {
            std::wstring message = fw::FormatString1(fw::LoadResString(AFX_IDP_PARSE_STRING_SIZE),
                                                     std::to_wstring(maxChars));
            AfxMessageBox(message.c_str(), MB_ICONEXCLAMATION);
            dx->Fail();
        }
    } else {
        // Typed text is held to the same limit as the member.
        if (dx->LastControl() != nullptr)
            ::SendMessageW(dx->LastControl(), EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
    }
}
