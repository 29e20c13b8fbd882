// A resource's bytes where the module holds them, without a copy.
#pragma once

#include <windows.h>

namespace fw {

struct ResourceBytes {
    const void* data = nullptr;  // valid while the module stays loaded; null when missing
    DWORD size = 0;
};

inline ResourceBytes FindResourceBytes(HINSTANCE instance, UINT id, LPCWSTR type) {
    HRSRC found = ::FindResourceW(instance, MAKEINTRESOURCEW(id), type);
    HGLOBAL loaded = found != nullptr ? ::LoadResource(instance, found) : nullptr;
    const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (data == nullptr) return {};
    return {data, ::SizeofResource(instance, found)};
}

}  // namespace fw
