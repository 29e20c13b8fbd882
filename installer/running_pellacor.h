#pragma once

#include <windows.h>

#include <string>

namespace setup {

// What calling Uncoil came to.
struct UncoilOutcome {
    bool loaded = false;       // Uncoil.dll and both exports were found
    int initializeResult = 0;  // UninstInitialize's code: 0, or the last failed spooler step's
    bool pellacorWasRunning = false;
    bool pellacorEnded = false;  // it ended within the wait
};

// Calls Uncoil.dll of `folder` as the product's uninstaller does: UninstInitialize, which removes
// the printer of ours and closes a running Pellacor on this desktop, then UninstUnInitialize.
// Uncoil only posts the request to end; this waits up to `waitMs` for that Pellacor to end, so
// that none of its files is in use when the installer removes them.
UncoilOutcome CallUncoil(const std::wstring& folder, DWORD waitMs);

}  // namespace setup
