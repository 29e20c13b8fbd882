// Hands a web address to the user's browser: the program that opens ".htm" files.
#pragma once

#include <windows.h>

// Does nothing when no browser is registered; `instance` is the caller's module.
void OpenUrlInBrowser(const wchar_t* url, HWND owner, HINSTANCE instance);
