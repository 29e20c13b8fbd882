/*
 * Thin wrappers over an install session: reading and setting properties, and writing info lines to
 * its log.
 */
#include "installer/msi_session.h"

#include <vector>

namespace setup {

std::wstring GetProperty(MSIHANDLE session, const wchar_t* name) {
    DWORD length = 0;
    wchar_t none[1] = L"";
    // A zero-length buffer makes the call answer ERROR_MORE_DATA with the length, without the
    // terminator. Any other answer, an empty value included, gives an empty string.
    if (MsiGetPropertyW(session, name, none, &length) != ERROR_MORE_DATA) return {};
    std::vector<wchar_t> value(length + 1);
    length = static_cast<DWORD>(value.size());
    if (MsiGetPropertyW(session, name, value.data(), &length) != ERROR_SUCCESS) return {};
    return std::wstring(value.data(), length);
}

bool SetProperty(MSIHANDLE session, const wchar_t* name, const std::wstring& value) {
    return MsiSetPropertyW(session, name, value.c_str()) == ERROR_SUCCESS;
}

void Log(MSIHANDLE session, const std::wstring& text) {
    // PMSIHANDLE closes the record when it leaves scope.
    PMSIHANDLE record = MsiCreateRecord(1);
    if (!record) return;
    // Field 0 is the template: "[1]" shows field 1 as it is, whatever brackets it holds.
    MsiRecordSetStringW(record, 0, L"Pellacor setup: [1]");
    MsiRecordSetStringW(record, 1, text.c_str());
    MsiProcessMessage(session, INSTALLMESSAGE_INFO, record);
}

}  // namespace setup
