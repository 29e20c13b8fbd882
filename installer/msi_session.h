#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <msiquery.h>

#include <string>

// What a custom action reads from and tells its install session.
namespace setup {

// The property's value, empty when it is unset or cannot be read.
std::wstring GetProperty(MSIHANDLE session, const wchar_t* name);
bool SetProperty(MSIHANDLE session, const wchar_t* name, const std::wstring& value);
// A line in the installer's log (msiexec /l*v), where administrators look when a step went wrong.
void Log(MSIHANDLE session, const std::wstring& text);

}  // namespace setup
