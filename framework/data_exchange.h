// Transfer between a dialog's members and its controls, with the limits on text length.
#pragma once

#include <windows.h>

#include <string>

class CDialog;
class CWnd;

// Thrown when a check fails while reading the controls; the dialog's UpdateData catches it.
struct CUserException {};

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    BOOL m_bSaveAndValidate;  // TRUE: controls to members, with checks
    CDialog* m_pDlgWnd;

    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    HWND LastControl() const { return lastControl_; }
    // Puts the focus back on the last control prepared and abandons the exchange.
    [[noreturn]] void Fail();

private:
    HWND lastControl_ = nullptr;
    bool lastIsEdit_ = false;
};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, std::wstring& value);
// Reading: over `maxChars` shows the standard message and fails. Filling: sets the edit's limit.
void DDV_MaxChars(CDataExchange* dx, const std::wstring& value, int maxChars);
