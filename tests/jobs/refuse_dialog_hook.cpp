// Loaded into a Pellacor by a CBT hook: refuses to create the destination dialog's window, as a
// desktop out of window memory would.
#include <windows.h>

#include <cwchar>

extern "C" __declspec(dllexport) LRESULT CALLBACK
    RefuseDestinationDialog(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTW* cs = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs;
        if (!IS_INTRESOURCE(cs->lpszName) && cs->lpszName != nullptr &&
            std::wcscmp(cs->lpszName, L"Select PDF file destination:") == 0)
            return 1;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
