#include "installer/settings_keys.h"

#include <windows.h>

#include <string>

#include "common/settings.h"
#include "framework/handles.h"

namespace setup {

namespace {

// RegDeleteKeyEx would also delete a key that still holds values: look first.
bool IsEmpty(const wchar_t* path) {
    fw::UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WOW64_64KEY, key.put()) !=
        ERROR_SUCCESS)
        return false;
    DWORD subkeys = 0, values = 0;
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    return subkeys == 0 && values == 0;
}

}  // namespace

void RemoveEmptySettingsKeys() {
    // Deepest first, so that each removal can leave its parent empty; SOFTWARE itself stays.
    std::wstring path = settings::kKey;
    for (size_t cut; (cut = path.find_last_of(L'\\')) != std::wstring::npos; path.erase(cut)) {
        if (!IsEmpty(path.c_str())) return;
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_64KEY, 0);
    }
}

}  // namespace setup
