#include "uninstall/window_closer.h"

#include <unordered_map>
#include <vector>

namespace {

// A sweep sees only the windows that exist while it enumerates them, and Pellacor's thread runs
// on meanwhile: a dialog that opens during one sweep (a message box, say) is caught by a later
// one. WM_CLOSE is only posted, so a later sweep posts it again to a dialog that has not yet
// handled the first: harmless, the dialog is gone by the time the second arrives. Each sweep
// enumerates once and walks the ownership tree it found, so the cost grows with the number of
// windows, not with the depth of the tree.
const int kSweeps = 10;

// Top-level windows by owner, each owner's in the order the system lists them (Z-order).
using OwnedWindows = std::unordered_map<HWND, std::vector<HWND>>;

BOOL CALLBACK RecordOwner(HWND window, LPARAM context) {
    auto* owned = reinterpret_cast<OwnedWindows*>(context);
    try {
        // For a top-level window GetParent reports the owner.
        if (HWND owner = GetParent(window)) (*owned)[owner].push_back(window);
        return TRUE;
    } catch (...) {
        // Out of memory: nothing may unwind through the system's enumeration. What was listed
        // is still closed, and the next sweep lists again.
        return FALSE;
    }
}

bool IsDialog(HWND window) {
    char className[256] = {};
    GetClassNameA(window, className, sizeof className);
    return lstrcmpiA(className, "#32770") == 0;
}

// Posts WM_CLOSE to the dialogs `owner` owns, each after the dialogs it owns in turn.
void CloseOwnedDialogs(const OwnedWindows& owned, HWND owner, int depth) {
    auto it = owned.find(owner);
    // The list is taken while windows change their owners; the bound keeps a list that came out
    // inconsistent (a cycle) from recursing for ever.
    if (it == owned.end() || depth > 64) return;
    for (HWND window : it->second) {
        CloseOwnedDialogs(owned, window, depth + 1);
        if (IsDialog(window)) PostMessageA(window, WM_CLOSE, 0, 0);
    }
}

// One enumeration of the top-level windows, then the owned dialogs of `owner`, deepest first.
void Sweep(HWND owner) {
    OwnedWindows owned;
    EnumWindows(RecordOwner, reinterpret_cast<LPARAM>(&owned));
    CloseOwnedDialogs(owned, owner, 0);
}

}  // namespace

int ClosePellacorWindow(const char* className) {
    HWND pellacor = FindWindowA(className, nullptr);
    if (pellacor == nullptr) return 0;
    for (int i = 0; i < kSweeps; ++i) Sweep(pellacor);
    PostMessageA(pellacor, WM_QUIT, 0, 0);
    return 0;
}
