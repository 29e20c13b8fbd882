#include "ui/typeface.h"

#include <mutex>

namespace ui {

BOOL LoadTypeface(HINSTANCE instance, UINT id) {
    // The face stays for the process's life: fonts made from it may outlive any one dialog.
    static std::once_flag once;
    static BOOL loaded = FALSE;
    std::call_once(once, [&] {
        HRSRC found = ::FindResourceW(instance, MAKEINTRESOURCEW(id), RT_RCDATA);
        HGLOBAL data = found != nullptr ? ::LoadResource(instance, found) : nullptr;
        void* bytes = data != nullptr ? ::LockResource(data) : nullptr;
        if (bytes == nullptr) return;
        DWORD fonts = 0;
        loaded = ::AddFontMemResourceEx(bytes, ::SizeofResource(instance, found), nullptr,
                                        &fonts) != nullptr &&
                 fonts > 0;
    });
    return loaded;
}

}  // namespace ui
