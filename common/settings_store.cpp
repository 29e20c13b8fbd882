#include "common/settings_store.h"

#include <vector>

#include "framework/handles.h"

namespace settings {

namespace {

HKEY RootOf(Hive hive) {
    return hive == Hive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Opens the key, creating it where the caller may: even a first read leaves the settings key
// behind, which later writes rely on.
fw::UniqueRegKey OpenOrCreate(HKEY root, const wchar_t* subkey, REGSAM access) {
    fw::UniqueRegKey key;
    if (::RegOpenKeyExW(root, subkey, 0, access, key.put()) == ERROR_SUCCESS) return key;
    if (::RegCreateKeyExW(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                          nullptr, key.put(), nullptr) == ERROR_SUCCESS)
        return key;
    return fw::UniqueRegKey();
}

// For a read. The machine's values belong to the installer and the administrator: they are only
// read, never created, and their key is never opened for writing.
fw::UniqueRegKey OpenToRead(HKEY root, const wchar_t* subkey) {
    if (root != HKEY_LOCAL_MACHINE) return OpenOrCreate(root, subkey, KEY_READ);
    fw::UniqueRegKey key;
    if (::RegOpenKeyExW(root, subkey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return {};
    return key;
}

BOOL SetValue(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD type, const void* data,
              DWORD size) {
    fw::UniqueRegKey key = OpenOrCreate(root, subkey, KEY_ALL_ACCESS);
    if (!key) return FALSE;
    bool written = ::RegSetValueExW(key.get(), name, 0, type, static_cast<const BYTE*>(data),
                                    size) == ERROR_SUCCESS;
    // On disk before we return: the next job, or another program, reads it at once.
    ::RegFlushKey(key.get());
    return written;
}

}  // namespace

BOOL ReadRegDword(DWORD* result, HKEY root, const wchar_t* subkey, const wchar_t* name,
                  DWORD fallback) {
    fw::UniqueRegKey key = OpenToRead(root, subkey);
    DWORD size = 0;
    // Only a value of exactly four bytes is a number; anything else is treated as absent rather
    // than read past the result.
    if (!key ||
        ::RegQueryValueExW(key.get(), name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS ||
        size != sizeof(DWORD)) {
        *result = fallback;
        return FALSE;
    }
    DWORD value = 0;
    if (::RegQueryValueExW(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                           &size) != ERROR_SUCCESS ||
        size != sizeof(DWORD)) {
        *result = fallback;
        return FALSE;
    }
    *result = value;
    return TRUE;
}

BOOL ReadRegString(std::wstring& result, HKEY root, const wchar_t* subkey, const wchar_t* name,
                   const wchar_t* fallback) {
    const wchar_t* defaultText = fallback != nullptr ? fallback : L"";
    fw::UniqueRegKey key = OpenToRead(root, subkey);
    if (!key) {
        result = defaultText;
        return FALSE;
    }
    result.clear();
    DWORD size = 0;
    if (::RegQueryValueExW(key.get(), name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        result = defaultText;
        return FALSE;
    }
    // One spare character: stored data need not end in a zero.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
    if (::RegQueryValueExW(key.get(), name, nullptr, nullptr,
                           reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS) {
        result = defaultText;
        return FALSE;
    }
    size_t characters = size / sizeof(wchar_t);
    size_t length = 0;
    while (length < characters && buffer[length] != L'\0') ++length;
    result.assign(buffer.data(), length);
    return TRUE;
}

BOOL WriteRegString(HKEY root, const wchar_t* subkey, const std::wstring& text,
                    const wchar_t* name) {
    return SetValue(root, subkey, name, REG_SZ, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

BOOL WriteRegDword(HKEY root, const wchar_t* subkey, DWORD value, const wchar_t* name) {
    return SetValue(root, subkey, name, REG_DWORD, &value, sizeof value);
}

std::wstring Read(const TextValue& value, const wchar_t* fallback) {
    std::wstring text;
    ReadRegString(text, RootOf(value.hive), kKey, value.name,
                  fallback != nullptr ? fallback : value.fallback);
    return text;
}

DWORD Read(const NumberValue& value) {
    DWORD number = 0;
    ReadRegDword(&number, RootOf(value.hive), kKey, value.name, value.fallback);
    return number;
}

BOOL Write(const TextValue& value, const std::wstring& text) {
    return WriteRegString(RootOf(value.hive), kKey, text, value.name);
}

BOOL Write(const NumberValue& value, DWORD number) {
    return WriteRegDword(RootOf(value.hive), kKey, number, value.name);
}

}  // namespace settings
