#include "uninstall/spooler_steps.h"

#include <winspool.h>

#include "framework/handles.h"

namespace {

// Cleared before each step so that a step never reports an earlier step's code; a step that
// fails without leaving one (the driver step does so under Wine) reports its fallback, so a
// failure never reads as success.
DWORD StepError(DWORD fallback) {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : fallback;
}

}  // namespace

DWORD RemovePrinterAndDriver(const char* name) {
    DWORD result = ERROR_SUCCESS;
    PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    fw::UniquePrinter printer;

    SetLastError(ERROR_SUCCESS);
    HANDLE opened = nullptr;
    if (OpenPrinterA(const_cast<char*>(name), &opened, &access)) {
        printer.reset(opened);
    } else {
        result = StepError(ERROR_INVALID_PRINTER_NAME);
    }
    // Attempted even without a handle: each step only changes the result. Closing no handle
    // fails as closing a null one does, with ERROR_INVALID_HANDLE.
    SetLastError(ERROR_SUCCESS);
    if (!DeletePrinter(printer.get())) result = StepError(ERROR_INVALID_HANDLE);
    SetLastError(ERROR_SUCCESS);
    if (!printer.close()) result = StepError(ERROR_INVALID_HANDLE);
    SetLastError(ERROR_SUCCESS);
    if (!DeletePrinterDriverA(nullptr, nullptr, const_cast<char*>(name))) {
        result = StepError(ERROR_UNKNOWN_PRINTER_DRIVER);
    }
    return result;
}
