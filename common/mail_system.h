// Whether a mail system that takes Simple MAPI requests is installed.
#pragma once

#include <windows.h>

namespace mail {

// TRUE when win.ini's "[Mail] MAPI" is non-zero, or, on systems after 3.51, when the Windows
// Messaging Subsystem's "MAPI" value is "1". Anything that cannot be read counts as absent.
BOOL IsMailSystemPresent();

}  // namespace mail
