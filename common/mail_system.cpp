#include "common/mail_system.h"

#include "framework/handles.h"

namespace mail {

BOOL IsMailSystemPresent() {
    UINT profileEntry = ::GetProfileIntW(L"Mail", L"MAPI", 0);
    if (profileEntry != 0) return TRUE;

    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!::GetVersionExW(&version)) return FALSE;
    // Up to 3.51 there is no Messaging Subsystem key: win.ini alone decides.
    if (version.dwMajorVersion < 3 || (version.dwMajorVersion == 3 && version.dwMinorVersion <= 51))
        return profileEntry != 0;

    fw::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows Messaging Subsystem", 0,
                        KEY_READ, key.put()) != ERROR_SUCCESS)
        return FALSE;
    // Eight bytes are read: "1" and a little more; a longer value fails the read. The spare
    // character ends a value stored without its zero.
    wchar_t value[5] = {};
    DWORD size = 8;
    LONG status = ::RegQueryValueExW(key.get(), L"MAPI", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(value), &size);
    key.reset();
    return status == ERROR_SUCCESS && ::lstrcmpW(value, L"1") == 0;
}

}  // namespace mail
