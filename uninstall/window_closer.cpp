#include "uninstall/window_closer.h"

namespace {

// Ten sweeps, as the uninstaller has always made them. WM_CLOSE is only posted, so a later sweep
// posts it again to a dialog that has not yet handled the first: harmless, the dialog is gone by
// the time the second arrives.
const int kSweeps = 10;

void SweepOwnedDialogs(HWND owner) {
    for (int i = 0; i < kSweeps; ++i) {
        EnumWindows(CloseOwnedDialogs, reinterpret_cast<LPARAM>(owner));
    }
}

}  // namespace

BOOL CALLBACK CloseOwnedDialogs(HWND window, LPARAM owner) {
    // For a top-level window GetParent reports the owner.
    if (window == nullptr || GetParent(window) != reinterpret_cast<HWND>(owner)) return TRUE;
    SweepOwnedDialogs(window);
    char className[256] = {};
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpiA(className, "#32770") == 0) PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

int ClosePellacorWindow(const char* className) {
    HWND pellacor = FindWindowA(className, nullptr);
    if (pellacor == nullptr) return 0;
    SweepOwnedDialogs(pellacor);
    PostMessageA(pellacor, WM_QUIT, 0, 0);
    return 0;
}
