// Owners for the handles the program opens: each closes exactly once, copying is disabled.
// Header-only, so that the two libraries can use it without linking the program's code.
#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <wincrypt.h>
#include <winspool.h>

#include <utility>

namespace fw {

template <typename T, typename Traits>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(T value) : value_(value) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : value_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    T get() const { return value_; }
    T* put() {
        reset();
        return &value_;
    }
    explicit operator bool() const { return Traits::IsValid(value_); }
    T release() { return std::exchange(value_, Traits::Invalid()); }
    void reset(T value = Traits::Invalid()) {
        if (Traits::IsValid(value_)) Traits::Close(value_);
        value_ = value;
    }
    // Closes now, for callers that report a failed close (a file whose last write fails there,
    // a printer). False when the close failed or nothing was held.
    bool close() {
        if (!Traits::IsValid(value_)) return false;
        return Traits::Close(release());
    }

private:
    T value_ = Traits::Invalid();
};

struct KernelHandleTraits {  // process, thread, event, mutex, pipe
    static HANDLE Invalid() { return nullptr; }
    static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static bool Close(HANDLE h) { return ::CloseHandle(h) != FALSE; }
};
struct RegKeyTraits {
    static HKEY Invalid() { return nullptr; }
    static bool IsValid(HKEY h) { return h != nullptr; }
    static bool Close(HKEY h) { return ::RegCloseKey(h) == ERROR_SUCCESS; }
};
struct ModuleTraits {
    static HMODULE Invalid() { return nullptr; }
    static bool IsValid(HMODULE h) { return h != nullptr; }
    static bool Close(HMODULE h) { return ::FreeLibrary(h) != FALSE; }
};
template <typename T>  // HGDIOBJ, or one of its kinds (HRGN, HBITMAP, ...)
struct GdiTraits {
    static T Invalid() { return nullptr; }
    static bool IsValid(T h) { return h != nullptr; }
    static bool Close(T h) { return ::DeleteObject(h) != FALSE; }
};
struct MemoryDcTraits {  // CreateCompatibleDC
    static HDC Invalid() { return nullptr; }
    static bool IsValid(HDC h) { return h != nullptr; }
    static bool Close(HDC h) { return ::DeleteDC(h) != FALSE; }
};
struct LocalMemoryTraits {
    static HLOCAL Invalid() { return nullptr; }
    static bool IsValid(HLOCAL h) { return h != nullptr; }
    static bool Close(HLOCAL h) { return ::LocalFree(h) == nullptr; }
};
struct WindowsHookTraits {
    static HHOOK Invalid() { return nullptr; }
    static bool IsValid(HHOOK h) { return h != nullptr; }
    static bool Close(HHOOK h) { return ::UnhookWindowsHookEx(h) != FALSE; }
};
struct PrinterTraits {
    static HANDLE Invalid() { return nullptr; }
    static bool IsValid(HANDLE h) { return h != nullptr; }
    static bool Close(HANDLE h) { return ::ClosePrinter(h) != FALSE; }
};
struct MenuTraits {
    static HMENU Invalid() { return nullptr; }
    static bool IsValid(HMENU h) { return h != nullptr; }
    static bool Close(HMENU h) { return ::DestroyMenu(h) != FALSE; }
};
struct FindTraits {  // FindFirstFile
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(HANDLE h) { return h != INVALID_HANDLE_VALUE; }
    static bool Close(HANDLE h) { return ::FindClose(h) != FALSE; }
};
struct CryptProviderTraits {
    static HCRYPTPROV Invalid() { return 0; }
    static bool IsValid(HCRYPTPROV h) { return h != 0; }
    static bool Close(HCRYPTPROV h) { return ::CryptReleaseContext(h, 0) != FALSE; }
};
struct CryptKeyTraits {
    static HCRYPTKEY Invalid() { return 0; }
    static bool IsValid(HCRYPTKEY h) { return h != 0; }
    static bool Close(HCRYPTKEY h) { return ::CryptDestroyKey(h) != FALSE; }
};
struct CryptHashTraits {
    static HCRYPTHASH Invalid() { return 0; }
    static bool IsValid(HCRYPTHASH h) { return h != 0; }
    static bool Close(HCRYPTHASH h) { return ::CryptDestroyHash(h) != FALSE; }
};

using UniqueKernelHandle = UniqueHandle<HANDLE, KernelHandleTraits>;
using UniqueRegKey = UniqueHandle<HKEY, RegKeyTraits>;
using UniqueModule = UniqueHandle<HMODULE, ModuleTraits>;
using UniqueGdiObject = UniqueHandle<HGDIOBJ, GdiTraits<HGDIOBJ>>;
using UniqueRegion = UniqueHandle<HRGN, GdiTraits<HRGN>>;
using UniqueBitmap = UniqueHandle<HBITMAP, GdiTraits<HBITMAP>>;
using UniqueFont = UniqueHandle<HFONT, GdiTraits<HFONT>>;
using UniquePalette = UniqueHandle<HPALETTE, GdiTraits<HPALETTE>>;
using UniqueMemoryDc = UniqueHandle<HDC, MemoryDcTraits>;
using UniqueLocalMemory = UniqueHandle<HLOCAL, LocalMemoryTraits>;
using UniqueWindowsHook = UniqueHandle<HHOOK, WindowsHookTraits>;
using UniquePrinter = UniqueHandle<HANDLE, PrinterTraits>;
using UniqueMenu = UniqueHandle<HMENU, MenuTraits>;
using UniqueFind = UniqueHandle<HANDLE, FindTraits>;
using UniqueCryptProvider = UniqueHandle<HCRYPTPROV, CryptProviderTraits>;
using UniqueCryptKey = UniqueHandle<HCRYPTKEY, CryptKeyTraits>;
using UniqueCryptHash = UniqueHandle<HCRYPTHASH, CryptHashTraits>;

// BeginPaint and EndPaint for one WM_PAINT.
class ScopedPaint {
public:
    explicit ScopedPaint(HWND window) : window_(window), dc_(::BeginPaint(window, &paint_)) {}
    ~ScopedPaint() {
        if (dc_ != nullptr) ::EndPaint(window_, &paint_);
    }
    ScopedPaint(const ScopedPaint&) = delete;
    ScopedPaint& operator=(const ScopedPaint&) = delete;

    HDC get() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// A window's device context (the screen's for a null window) from GetDC, released to the same
// window.
class ScopedWindowDc {
public:
    explicit ScopedWindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
    ~ScopedWindowDc() {
        if (dc_ != nullptr) ::ReleaseDC(window_, dc_);
    }
    ScopedWindowDc(const ScopedWindowDc&) = delete;
    ScopedWindowDc& operator=(const ScopedWindowDc&) = delete;

    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// Selects a GDI object into a device context and puts the previous one back.
class ScopedSelectObject {
public:
    ScopedSelectObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
    ~ScopedSelectObject() {
        if (previous_ != nullptr && previous_ != HGDI_ERROR) ::SelectObject(dc_, previous_);
    }
    ScopedSelectObject(const ScopedSelectObject&) = delete;
    ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Selects a palette into a device context (nothing for a null palette) and puts the previous one
// back as a background palette, so that putting it back does not take the foreground.
class ScopedSelectPalette {
public:
    ScopedSelectPalette(HDC dc, HPALETTE palette, BOOL background)
        : dc_(dc),
          previous_(palette != nullptr ? ::SelectPalette(dc, palette, background) : nullptr) {}
    ~ScopedSelectPalette() {
        if (previous_ != nullptr) ::SelectPalette(dc_, previous_, TRUE);
    }
    ScopedSelectPalette(const ScopedSelectPalette&) = delete;
    ScopedSelectPalette& operator=(const ScopedSelectPalette&) = delete;

private:
    HDC dc_;
    HPALETTE previous_;
};

}  // namespace fw
