// The program's own typeface: a TrueType face carried as a resource and made available to this
// process only, so that the dialogs and the labels drawn in their pictures share one face on any
// system. Dialog templates name it; where it cannot be loaded, they fall back to the system's.
#pragma once

#include <windows.h>

namespace ui {

// The face name the templates and the controls' fonts use.
constexpr const wchar_t* kTypefaceName = L"DejaVu Sans";

// Makes the face in resource `id` (type RCDATA) of `instance` available, once per process; TRUE
// when it is available. Safe to call from every dialog that uses it.
BOOL LoadTypeface(HINSTANCE instance, UINT id);

}  // namespace ui
