#pragma once

#include <windows.h>

#include <string>

namespace setup {

// Starts `program` (no arguments, its own folder as working folder) as a child of the desktop
// shell rather than of the installer. Pellacor ends when the process that started it has gone, and
// every process of the installer ends with the install; the shell lives as long as the user's
// logon, as it does for the programs that it starts at logon. Returns 0 or the system's error code.
DWORD StartAsShellChild(const std::wstring& program);

}  // namespace setup
