// The display scale of a window, asked of the system where it knows it per monitor (Windows 10
// and later) and of the screen otherwise, and the resources drawn for that scale.
#pragma once

#include <windows.h>

#include "ui/dialog_geometry.h"

namespace ui {

// The window's dots per inch: its monitor's for a program aware of monitors, else the system's.
int WindowDpi(HWND window);
// A system metric at `dpi`, as the system sizes a window's frame there.
int MetricForDpi(int index, int dpi);
FrameMetrics DialogFrameForDpi(int dpi);

// The resource id of picture `baseId` drawn for `dpi` (see kScaledPictureStep), or `baseId` itself
// when the program has no picture for that scale.
UINT PictureIdForDpi(HINSTANCE instance, UINT baseId, int dpi, LPCWSTR type = RT_BITMAP);
// The width and height of a bitmap resource, read from its header without making a bitmap.
Size BitmapResourceSize(HINSTANCE instance, UINT id);

// Lets the skinned window lay itself out on a change of scale instead of the system scaling its
// template for it (Windows 10 1703 and later; elsewhere nothing to undo).
void KeepDialogLayoutOnScaleChange(HWND dialog);

}  // namespace ui
