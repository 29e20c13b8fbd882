// A file's version resource: the fixed record and the strings of its first translation.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

class CModuleVersion : public VS_FIXEDFILEINFO {
public:
    CModuleVersion();
    virtual ~CModuleVersion();
    CModuleVersion(const CModuleVersion&) = delete;
    CModuleVersion& operator=(const CModuleVersion&) = delete;

    // Reads the version resource of `path` (may be null). TRUE only when the fixed record carries
    // the version signature; the strings stay readable whenever the resource itself was read.
    BOOL ReadVersionInfo(const wchar_t* path);
    // The same for the running program, from its resources in memory: no file is opened, which
    // under Wine saves a few milliseconds.
    BOOL ReadOwnVersionInfo();

    // The string `key` of "\StringFileInfo\<language><code page>\", empty when missing.
    std::wstring GetStringValue(const wchar_t* key) const;

    // The program's own file, as a caller hands it to ReadVersionInfo.
    static std::wstring OwnModulePath();

    std::unique_ptr<BYTE[]> versionData;
    struct {
        WORD language;
        WORD charset;
    } translation;

private:
    void Clear();
    // Reads the fixed record and the translation from versionData.
    BOOL TakeVersionData();
};
