#include "uninstall/spooler_steps.h"

#include <winspool.h>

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
    HANDLE printer = nullptr;

    SetLastError(ERROR_SUCCESS);
    if (!OpenPrinterA(const_cast<char*>(name), &printer, &access)) {
        printer = nullptr;
        result = StepError(ERROR_INVALID_PRINTER_NAME);
    }
    // Attempted even without a handle: each step only changes the result.
    SetLastError(ERROR_SUCCESS);
    if (!DeletePrinter(printer)) result = StepError(ERROR_INVALID_HANDLE);
    SetLastError(ERROR_SUCCESS);
    if (!ClosePrinter(printer)) result = StepError(ERROR_INVALID_HANDLE);
    SetLastError(ERROR_SUCCESS);
    if (!DeletePrinterDriverA(nullptr, nullptr, const_cast<char*>(name))) {
        result = StepError(ERROR_UNKNOWN_PRINTER_DRIVER);
    }
    return result;
}
