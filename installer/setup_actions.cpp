// The installer's custom actions (PellacorSetup.dll, carried inside the package). Each returns
// ERROR_SUCCESS or ERROR_INSTALL_FAILURE; none lets an exception reach the installer.
#include <windows.h>
// After windows.h, which it needs.
#include <msiquery.h>

#include <string>

#include "installer/install_folder.h"
#include "installer/msi_session.h"
#include "installer/running_pellacor.h"
#include "installer/settings_keys.h"
#include "installer/shell_child.h"

namespace {

// How long an uninstall waits for a running Pellacor to end after Uncoil asked it to.
const DWORD kPellacorEndWaitMs = 10000;

std::wstring InstallFolder(MSIHANDLE session) {
    return setup::GetProperty(session, L"INSTALLDIR");
}

}  // namespace

// Immediate, before the registry is written: "Location" is the install folder without its
// trailing backslash.
extern "C" UINT __stdcall SetLocationProperty(MSIHANDLE session) {
    try {
        const std::wstring folder = setup::FolderWithoutSeparator(InstallFolder(session));
        if (folder.empty() || !setup::SetProperty(session, L"PELLACOR_LOCATION", folder))
            return ERROR_INSTALL_FAILURE;
        return ERROR_SUCCESS;
    } catch (...) {
        return ERROR_INSTALL_FAILURE;
    }
}

// Immediate, on the user's desktop, before any file is removed. A missing printer or a Pellacor
// that does not end are logged, never fatal: neither may keep an administrator from uninstalling.
extern "C" UINT __stdcall CloseRunningPellacor(MSIHANDLE session) {
    try {
        const std::wstring folder = InstallFolder(session);
        const setup::UncoilOutcome outcome = setup::CallUncoil(folder, kPellacorEndWaitMs);
        if (!outcome.loaded) {
            setup::Log(session, L"Uncoil.dll or its exports not found in " + folder);
            return ERROR_SUCCESS;
        }
        // Non-zero is the last failed spooler step's error: most often that no printer of ours
        // is installed, which is no fault of the uninstall.
        setup::Log(session, L"UninstInitialize returned " +
                                std::to_wstring(outcome.initializeResult) +
                                (outcome.initializeResult == 0 ? L" (printer and driver removed)"
                                                               : L" (no printer removed)"));
        if (outcome.pellacorWasRunning)
            setup::Log(session, outcome.pellacorEnded
                                    ? L"the running Pellacor ended"
                                    : L"the running Pellacor did not end in time");
        return ERROR_SUCCESS;
    } catch (...) {
        return ERROR_SUCCESS;
    }
}

// Deferred, as the installer's own account, after the registry values are removed.
extern "C" UINT __stdcall RemoveEmptySettingsKeys(MSIHANDLE) {
    try {
        setup::RemoveEmptySettingsKeys();
    } catch (...) {
    }
    return ERROR_SUCCESS;
}

// At the end of an interactive install: Pellacor starts for the user who installed, as it will at
// every logon. Failing to start it does not undo the install.
extern "C" UINT __stdcall StartPellacor(MSIHANDLE session) {
    try {
        const std::wstring program = InstallFolder(session) + L"Pellacor.exe";
        const DWORD error = setup::StartAsShellChild(program);
        if (error != ERROR_SUCCESS)
            setup::Log(session, L"Pellacor not started (error " + std::to_wstring(error) +
                                    L"); it starts at the next logon");
        return ERROR_SUCCESS;
    } catch (...) {
        return ERROR_SUCCESS;
    }
}
