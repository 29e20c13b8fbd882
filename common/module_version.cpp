#include "common/module_version.h"

#include <cstring>
#include <cwchar>

#include "framework/resource_bytes.h"

namespace {

// Resources without a translation table are taken as U.S. English in the Windows Latin-1 code
// page, the block name ("040904e4") resource compilers write by default.
constexpr WORD kDefaultLanguage = 0x0409;
constexpr WORD kDefaultCharset = 1252;
constexpr DWORD kFixedSignature = 0xFEEF04BD;

// The short form keeps the path within what older version readers accept; a path that has no
// short form (short names turned off, or too long for the buffer) is used as it is.
std::wstring PathForVersionCalls(const wchar_t* path) {
    wchar_t shortPath[MAX_PATH] = L"";
    DWORD length = ::GetShortPathNameW(path, shortPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return path;
    return shortPath;
}

}  // namespace

CModuleVersion::CModuleVersion()
    : VS_FIXEDFILEINFO{}, translation{kDefaultLanguage, kDefaultCharset} {}

CModuleVersion::~CModuleVersion() = default;

void CModuleVersion::Clear() {
    translation = {kDefaultLanguage, kDefaultCharset};
    static_cast<VS_FIXEDFILEINFO&>(*this) = VS_FIXEDFILEINFO{};
    versionData.reset();
}

BOOL CModuleVersion::ReadVersionInfo(const wchar_t* path) {
    Clear();
    if (path == nullptr) return FALSE;

    std::wstring file = PathForVersionCalls(path);
    DWORD unused = 0;
    DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &unused);
    if (size == 0) return FALSE;
    versionData.reset(new BYTE[size]());
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, versionData.get())) {
        versionData.reset();
        return FALSE;
    }
    return TakeVersionData();
}

BOOL CModuleVersion::ReadOwnVersionInfo() {
    Clear();
    const fw::ResourceBytes own = fw::FindResourceBytes(nullptr, VS_VERSION_INFO, RT_VERSION);
    if (own.data == nullptr || own.size == 0) return FALSE;
    // A copy, as GetFileVersionInfo makes: the version calls may write into the block they read.
    versionData.reset(new BYTE[own.size * 2]());
    std::memcpy(versionData.get(), own.data, own.size);
    return TakeVersionData();
}

BOOL CModuleVersion::TakeVersionData() {
    void* fixed = nullptr;
    UINT fixedSize = 0;
    if (!::VerQueryValueW(versionData.get(), L"\\", &fixed, &fixedSize) || fixed == nullptr ||
        fixedSize < sizeof(VS_FIXEDFILEINFO))
        return FALSE;
    std::memcpy(static_cast<VS_FIXEDFILEINFO*>(this), fixed, sizeof(VS_FIXEDFILEINFO));

    void* table = nullptr;
    UINT tableSize = 0;
    if (::VerQueryValueW(versionData.get(), L"\\VarFileInfo\\Translation", &table, &tableSize) &&
        table != nullptr && tableSize >= sizeof translation)
        std::memcpy(&translation, table, sizeof translation);

    return dwSignature == kFixedSignature;
}

std::wstring CModuleVersion::GetStringValue(const wchar_t* key) const {
    if (!versionData || key == nullptr) return {};
    wchar_t block[16] = L"";
    std::swprintf(block, 16, L"%04x%04x", translation.language, translation.charset);
    std::wstring subBlock = std::wstring(L"\\StringFileInfo\\") + block + L"\\" + key;
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(versionData.get(), subBlock.c_str(), &value, &length) ||
        value == nullptr || length == 0)
        return {};
    // The length counts characters including the terminator, but a value need not carry one.
    const auto* text = static_cast<const wchar_t*>(value);
    return std::wstring(text, ::wcsnlen(text, length));
}

std::wstring CModuleVersion::OwnModulePath() {
    wchar_t path[1024] = L"";
    DWORD length = ::GetModuleFileNameW(nullptr, path, 1023);
    return std::wstring(path, length < 1023 ? length : 1023);
}
