// Every registry value the program reads or writes, with its hive and its default. All code that
// touches a setting names it through this table.
#pragma once

#include <cstdint>
#include <string>

namespace settings {

enum class Hive { CurrentUser, LocalMachine };

constexpr const wchar_t* kKey = L"SOFTWARE\\Vantrel\\Orlenta\\Settings";

struct TextValue {
    Hive hive;
    const wchar_t* name;
    const wchar_t*
        fallback;  // null: the caller supplies it (resource text, folder) or there is none
};

struct NumberValue {
    Hive hive;
    const wchar_t* name;
    uint32_t fallback;
};

// Radio choices are stored as the ids of the selected controls.
constexpr uint32_t kOutputEmail = 1014;
constexpr uint32_t kOutputFile = 1015;
constexpr uint32_t kResolution300 = 1032;
constexpr uint32_t kResolution75 = 1033;
constexpr uint32_t kEncryption40 = 1017;
constexpr uint32_t kEncryption128 = 1020;
constexpr uint32_t kEncryptionAes256 = 1034;

constexpr TextValue kSilentMode{Hive::CurrentUser, L"SilentMode", L"No"};
constexpr NumberValue kLastOutputMode{Hive::CurrentUser, L"LastOutputMode", kOutputFile};
constexpr NumberValue kLastOutputRes{Hive::CurrentUser, L"LastOutputRes", kResolution300};
// The value's name is spelt this way in every installation; keep it.
constexpr NumberValue kLastEncryptMode{Hive::CurrentUser, L"LastEncrypttMode", kEncryption40};
constexpr TextValue kSilentEncryptionLevel{Hive::CurrentUser, L"SilentEncryptionLevel", L"40"};
constexpr TextValue kSilentPrintInColor{Hive::CurrentUser, L"SilentPrintInColor", L" "};
constexpr TextValue kSilentAppendToFile{Hive::CurrentUser, L"SilentAppendToFile", L" "};
constexpr TextValue kSilentFilePathName{Hive::CurrentUser, L"SilentFilePathName", L" "};
constexpr TextValue kSilentPassword{Hive::CurrentUser, L"SilentPassword", nullptr};
constexpr TextValue kSilentPasswordConfirm{Hive::CurrentUser, L"SilentPasswordConfirm", nullptr};
constexpr TextValue kRecentPath{Hive::CurrentUser, L"RecentPath", nullptr};  // documents folder
constexpr TextValue kLocation{Hive::LocalMachine, L"Location", nullptr};
constexpr TextValue kEmailText{Hive::LocalMachine, L"EmailText", nullptr};  // string 112

// The stored flags are "Yes" exactly: letter case and blanks count.
inline bool IsYes(const std::wstring& text) {
    return text == L"Yes";
}

// "SilentEncryptionLevel": "128" exactly is 128-bit, "256" exactly 256-bit AES, anything else
// 40-bit.
inline uint32_t SilentEncryptionMode(const std::wstring& level) {
    if (level == L"256") return kEncryptionAes256;
    return level == L"128" ? kEncryption128 : kEncryption40;
}

// The library's strength for an encryption choice: 0 40-bit, 1 128-bit, 2 256-bit AES. A
// stored number that names no choice has always meant 128-bit: only 40-bit was asked for.
inline int EncryptionStrength(uint32_t mode) {
    if (mode == kEncryption40) return 0;
    return mode == kEncryptionAes256 ? 2 : 1;
}

}  // namespace settings
