// The registry operations behind every setting: reads fall back to a default, writes reach the
// disk before they return.
#pragma once

#include <windows.h>

#include <string>

#include "common/settings.h"

namespace settings {

// Reads give the default and FALSE when the value cannot be read. A first read creates the key
// when it is missing.
BOOL ReadRegDword(DWORD* result, HKEY root, const wchar_t* subkey, const wchar_t* name,
                  DWORD fallback);
BOOL ReadRegString(std::wstring& result, HKEY root, const wchar_t* subkey, const wchar_t* name,
                   const wchar_t* fallback);
BOOL WriteRegString(HKEY root, const wchar_t* subkey, const std::wstring& text,
                    const wchar_t* name);
BOOL WriteRegDword(HKEY root, const wchar_t* subkey, DWORD value, const wchar_t* name);

// The same, named through the settings table.
std::wstring Read(const TextValue& value, const wchar_t* fallback = nullptr);
DWORD Read(const NumberValue& value);
BOOL Write(const TextValue& value, const std::wstring& text);
BOOL Write(const NumberValue& value, DWORD number);

}  // namespace settings
