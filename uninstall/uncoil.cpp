/*
 * Uninstaller entry points: UninstInitialize removes the printer and driver, then closes the
 * product's windows; any exception becomes ERROR_GEN_FAILURE.
 */
#include "uninstall/uncoil.h"

#include "uninstall/spooler_steps.h"
#include "uninstall/window_closer.h"

int WINAPI UninstInitialize(DWORD, DWORD, DWORD) {
    try {
        const DWORD result = RemovePrinterAndDriver(kPrinterName);
        ClosePellacorWindow(kPellacorClassName);
        return static_cast<int>(result);
    } catch (...) {
        return static_cast<int>(ERROR_GEN_FAILURE);
    }
}

int WINAPI UninstUnInitialize(DWORD, DWORD, DWORD) {
    return 0;
}
