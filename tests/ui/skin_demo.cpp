// Shows the skinned test dialog over its hidden parent for a number of seconds (first argument,
// 10 by default), so that it can be looked at or photographed. Not a test.
#include <windows.h>

#include <cwchar>

#include "framework/win_app.h"
#include "tests/ui/skin_test_dialog.h"

namespace {

class DemoApp : public CWinApp {
public:
    BOOL InitInstance() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = m_hInstance;
        wc.lpszClassName = L"SkinDemoParent";
        ::RegisterClassW(&wc);
        parent_.CreateEx(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                         nullptr);
        if (!dialog_.Create(IDD_SKIN_TEST, &parent_)) return FALSE;
        dialog_.ShowWindow(SW_SHOW);
        m_pMainWnd = &dialog_;
        int seconds = 10;
        if (__argc > 1) seconds = static_cast<int>(std::wcstol(__wargv[1], nullptr, 10));
        ::SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, &Quit);
        return TRUE;
    }

private:
    static void CALLBACK Quit(HWND, UINT, UINT_PTR, DWORD) { ::PostQuitMessage(0); }
    CWnd parent_;
    SkinTestDialog dialog_{&parent_};
};

DemoApp theApp;

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    return AfxWinMain(instance);
}
