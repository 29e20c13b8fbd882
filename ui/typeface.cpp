#include "ui/typeface.h"

#include <mutex>

#include "framework/resource_bytes.h"

namespace ui {

BOOL LoadTypeface(HINSTANCE instance, UINT id) {
    // The face stays for the process's life: fonts made from it may outlive any one dialog.
    static std::once_flag once;
    static BOOL loaded = FALSE;
    std::call_once(once, [&] {
        const fw::ResourceBytes face = fw::FindResourceBytes(instance, id, RT_RCDATA);
        if (face.data == nullptr) return;
        DWORD fonts = 0;
        loaded = ::AddFontMemResourceEx(const_cast<void*>(face.data), face.size, nullptr,
                                        &fonts) != nullptr &&
                 fonts > 0;
    });
    return loaded;
}

}  // namespace ui
