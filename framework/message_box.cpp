/*
 * Loads string-table texts, fills in one "%1" placeholder, and shows message boxes captioned with
 * the program's name. A box is owned by a window only when it is shown from the user-interface
 * thread.
 */
#include "framework/message_box.h"

#include "framework/win_app.h"
#include "framework/wnd.h"

namespace fw {

std::wstring LoadResString(UINT id) {
    const wchar_t* text = nullptr;
    // With a zero buffer size LoadStringW hands out a pointer into the resource itself.
    int length = ::LoadStringW(AfxGetInstanceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
    // A length of zero means there is no string for the id.
    return length > 0 && text != nullptr ? std::wstring(text, static_cast<size_t>(length))
                                         : std::wstring();
}

std::wstring FormatString1(const std::wstring& format, const std::wstring& argument) {
    std::wstring result = format;
    size_t at = result.find(L"%1");
    // Only the first "%1" is replaced. For example, "no more than %1 characters" with "20" becomes
    // "no more than 20 characters". Text without "%1" comes back unchanged.
    if (at != std::wstring::npos) result.replace(at, 2, argument);
    return result;
}

}  // namespace fw

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
    CWinApp* app = AfxGetApp();
    HWND owner = nullptr;
    if (app != nullptr && app->m_threadId == ::GetCurrentThreadId()) {
        HWND active = ::GetActiveWindow();
        if (active != nullptr)
            owner = active;
        else if (app->m_pMainWnd != nullptr)
            owner = ::GetLastActivePopup(app->m_pMainWnd->m_hWnd);
    }
    std::wstring caption = app != nullptr ? app->m_appName : std::wstring();
    // An empty program name passes a null caption, so MessageBoxW uses its own default caption.
    return ::MessageBoxW(owner, text, caption.empty() ? nullptr : caption.c_str(), type);
}

int AfxMessageBox(UINT stringId, UINT type, UINT) {
    std::wstring text = fw::LoadResString(stringId);
    return AfxMessageBox(text.c_str(), type, stringId);
}
