#pragma once

#include <windows.h>

// Closes every dialog that the top-level window of `className` owns, at any depth and the
// deepest first, then posts WM_QUIT to that window so its thread leaves its message loop.
// Returns 0 whether or not such a window exists.
int ClosePellacorWindow(const char* className);
