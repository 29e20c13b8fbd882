/*
 * Finds a window's dots per inch, and the frame metrics and pictures that belong to that scale. It
 * uses user32 functions looked up by name where the running system has them and the older
 * system-wide calls otherwise. Each such lookup happens once, on first use, held in a
 * function-local static. PictureIdForDpi combines PictureScaleIndex with a resource check, and
 * BitmapResourceSize reads a picture's size straight from its resource header.
 */
#include "ui/display_scale.h"

#include "framework/handles.h"
#include "framework/resource_bytes.h"

namespace ui {
namespace {

// Functions of later systems than the one the program is built for, looked up once.
template <typename Function>
Function UserFunction(const char* name) {
    // user32 is only found here, not loaded. If the module is absent, a null function is returned
    // and the caller falls back.
    HMODULE user = ::GetModuleHandleW(L"user32.dll");
    return user != nullptr
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(user, name)))
               : nullptr;
}

}  // namespace

int WindowDpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = UserFunction<GetDpiForWindowFn>("GetDpiForWindow");
    if (getDpiForWindow != nullptr && window != nullptr) {
        // A result of 0 from GetDpiForWindow falls through to the screen's LOGPIXELSY, and a
        // non-positive value from that falls back to 96.
        if (UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
    }
    fw::ScopedWindowDc screen(nullptr);
    int dpi = screen.get() != nullptr ? ::GetDeviceCaps(screen.get(), LOGPIXELSY) : kDesignDpi;
    return dpi > 0 ? dpi : kDesignDpi;
}

int MetricForDpi(int index, int dpi) {
    using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
    static const auto forDpi = UserFunction<GetSystemMetricsForDpiFn>("GetSystemMetricsForDpi");
    // Without the per-dpi function, dpi is ignored and the system's current metric is returned.
    if (forDpi != nullptr) return forDpi(index, static_cast<UINT>(dpi));
    return ::GetSystemMetrics(index);
}

FrameMetrics DialogFrameForDpi(int dpi) {
    return {MetricForDpi(SM_CXDLGFRAME, dpi), MetricForDpi(SM_CYDLGFRAME, dpi),
            MetricForDpi(SM_CYCAPTION, dpi)};
}

UINT PictureIdForDpi(HINSTANCE instance, UINT baseId, int dpi, LPCWSTR type) {
    // For example, base 200 at 144 dpi gives index 2 and so id 2200. That id is used only if such
    // a resource exists; otherwise the base id is returned.
    UINT id = baseId + static_cast<UINT>(PictureScaleIndex(dpi) * kScaledPictureStep);
    if (id != baseId && ::FindResourceW(instance, MAKEINTRESOURCEW(id), type) != nullptr) return id;
    return baseId;
}

Size BitmapResourceSize(HINSTANCE instance, UINT id) {
    const fw::ResourceBytes bitmap = fw::FindResourceBytes(instance, id, RT_BITMAP);
    if (bitmap.data == nullptr || bitmap.size < sizeof(BITMAPINFOHEADER)) return {};
    const auto* header = static_cast<const BITMAPINFOHEADER*>(bitmap.data);
    // An old-style core header stores width and height in 16-bit fields, so it is read through its
    // own layout.
    if (header->biSize == sizeof(BITMAPCOREHEADER)) {
        const auto* core = reinterpret_cast<const BITMAPCOREHEADER*>(header);
        return {core->bcWidth, core->bcHeight};
    }
    // Top-down pictures have a negative height.
    return {static_cast<int>(header->biWidth),
            static_cast<int>(header->biHeight < 0 ? -header->biHeight : header->biHeight)};
}

void KeepDialogLayoutOnScaleChange(HWND dialog) {
    // DDC_DISABLE_ALL: the dialog sizes itself and places and scales its controls itself.
    using SetDialogDpiChangeBehaviorFn = BOOL(WINAPI*)(HWND, int, int);
    static const auto setBehaviour =
        UserFunction<SetDialogDpiChangeBehaviorFn>("SetDialogDpiChangeBehavior");
    // Passing the same flag as both mask and value turns the system's dialog scaling off.
    if (setBehaviour != nullptr) setBehaviour(dialog, 0x1, 0x1);
}

}  // namespace ui
