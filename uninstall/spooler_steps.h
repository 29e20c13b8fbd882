#pragma once

#include <windows.h>

// Opens, deletes and closes the printer `name`, then deletes the printer driver of the same
// name for this machine and environment. Every step runs whatever the earlier ones gave; the
// result is 0, or the error code of the last step that failed.
DWORD RemovePrinterAndDriver(const char* name);
