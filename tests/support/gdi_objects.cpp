/*
 * Counts entries in the shared handle table reached through the process environment block, taking
 * every entry whose type byte is nonzero; the static_assert pins the x64 entry layout of 24 bytes
 * that the indexing depends on.
 */
#include "tests/support/gdi_objects.h"

#include <windows.h>

#include <winternl.h>

namespace testing_support {

int GdiObjectCount() {
    struct Entry {
        UINT64 object;
        ULONG owner;
        USHORT unique;
        UCHAR type;
        UCHAR flags;
        UINT64 user;
    };
    static_assert(sizeof(Entry) == 24, "x64 handle table entry");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"  // the compiler's reading of the TEB intrinsic
    auto* peb = reinterpret_cast<BYTE*>(NtCurrentTeb()->ProcessEnvironmentBlock);
#pragma GCC diagnostic pop
    auto* table = *reinterpret_cast<Entry**>(peb + 0xF8);  // GdiSharedHandleTable
    // Callers get -1 rather than 0 so that an unavailable table is never read as "no objects".
    if (table == nullptr) return -1;
    int count = 0;
    for (int i = 0; i < 16384; ++i)
        if (table[i].type != 0) ++count;
    return count;
}

}  // namespace testing_support
