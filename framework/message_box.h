// Message boxes captioned with the program's name, and texts from the string table.
#pragma once

#include <windows.h>

#include <string>

namespace fw {

// The string-table text of `id`, empty when there is none.
std::wstring LoadResString(UINT id);

// Replaces "%1" in `format` with `argument`.
std::wstring FormatString1(const std::wstring& format, const std::wstring& argument);

}  // namespace fw

// Owned by the program's active window when called on the user-interface thread; other threads'
// boxes have no owner. Returns the button pressed.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = UINT(-1));
