// A logical palette owned by one object; empty until a handle is attached.
#pragma once

#include <windows.h>

#include "framework/handles.h"

class CPalette {
public:
    CPalette() = default;
    CPalette(const CPalette&) = delete;
    CPalette& operator=(const CPalette&) = delete;

    HPALETTE GetSafeHandle() const { return handle_.get(); }
    // Takes ownership; FALSE (and nothing attached) for a null handle.
    BOOL Attach(HPALETTE palette) {
        handle_.reset(palette);
        return palette != nullptr;
    }
    void DeleteObject() { handle_.reset(); }

private:
    fw::UniquePalette handle_;
};
