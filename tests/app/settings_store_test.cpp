// The registry operations against the real registry of a fresh prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/pellacor_app.h"
#include "common/settings_store.h"
#include "framework/handles.h"

namespace {

// Key of this file's own under the current user; SetRaw writes into it, and the string and number
// cases read back from it.
constexpr const wchar_t* kTestKey = L"SOFTWARE\\Vantrel\\Orlenta\\SettingsTest";

// A value written as it is: the cases that read back a default rely on it being there.
::testing::AssertionResult SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    // Opens the key, or creates it if missing, and stores the bytes with exactly the given type
    // and size, so values without a terminator, of an odd size or of the wrong type can be
    // planted.
    fw::UniqueRegKey key;
    LONG error = ::RegCreateKeyExW(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                   nullptr, key.put(), nullptr);
    if (error == ERROR_SUCCESS)
        error = ::RegSetValueExW(key.get(), name, 0, type, static_cast<const BYTE*>(data), size);
    if (error == ERROR_SUCCESS) return ::testing::AssertionSuccess();
    // The error code goes into the failure message, so a failing ASSERT_TRUE shows why the write
    // failed.
    return ::testing::AssertionFailure() << "cannot write value " << name << ": error " << error;
}

TEST(SettingsStore, FirstReadWithoutKeyGivesDefaultAndLeavesEmptyKey) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, settings::kKey);
    fw::UniqueRegKey key;
    // Precondition: after the delete the key must really be absent, or the later check would prove
    // nothing.
    ASSERT_NE(::RegOpenKeyExW(HKEY_CURRENT_USER, settings::kKey, 0, KEY_READ, key.put()),
              ERROR_SUCCESS);
    std::wstring text;
    // A read with no key returns FALSE and still fills the text with the passed fallback.
    EXPECT_FALSE(CPellacorApp::ReadRegString(text, HKEY_CURRENT_USER, settings::kKey,
                                             settings::kSilentMode.name,
                                             settings::kSilentMode.fallback));
    EXPECT_EQ(text, L"No");

    // The same key now opens: the failed read left it behind, and the counts below show it holds
    // nothing.
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, settings::kKey, 0, KEY_READ, key.put()),
              ERROR_SUCCESS);
    // Both start at 99, so a count the query does not fill cannot pass as zero.
    DWORD values = 99, subkeys = 99;
    ASSERT_EQ(::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                 &values, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    key.reset();
    EXPECT_EQ(values, 0u);
    EXPECT_EQ(subkeys, 0u);
}

// The machine's values are only read: a missing key stays missing.
TEST(SettingsStore, MachineValuesAreReadWithoutCreatingTheirKey) {
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, settings::kKey);
    // With the machine key deleted, Read gives an empty string when no fallback is passed, or the
    // fallback itself, here "body".
    EXPECT_EQ(settings::Read(settings::kLocation), L"");
    EXPECT_EQ(settings::Read(settings::kEmailText, L"body"), L"body");
    DWORD number = 7;
    // Returns FALSE and overwrites the caller's 7 with the fallback 3.
    EXPECT_FALSE(CPellacorApp::ReadRegDword(&number, HKEY_LOCAL_MACHINE, settings::kKey, L"x", 3));
    EXPECT_EQ(number, 3u);
    fw::UniqueRegKey key;
    // The reads above must not have created the machine key.
    EXPECT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, settings::kKey, 0, KEY_READ, key.put()),
              ERROR_FILE_NOT_FOUND);
}

TEST(SettingsStore, StringsReadUpToTheirFirstZero) {
    // Three characters, six bytes, with no terminator; the case below expects "abc", so the reader
    // ends the string itself.
    const wchar_t noZero[] = {L'a', L'b', L'c'};
    // Stored as 12 bytes, "ab", zero, "cd", zero; the read stops at the first zero and gives "ab".
    const wchar_t inner[] = L"ab\0cd";
    ASSERT_TRUE(SetRaw(L"NoZero", REG_SZ, noZero, sizeof noZero));
    ASSERT_TRUE(SetRaw(L"Inner", REG_SZ, inner, sizeof inner));
    ASSERT_TRUE(SetRaw(L"Empty", REG_SZ, L"", sizeof(wchar_t)));
    // Five bytes: "x" and "y" whole plus one byte of "z"; that half character is dropped, giving
    // "xy".
    ASSERT_TRUE(SetRaw(L"OddSize", REG_SZ, L"xyz", 5));

    struct Case {
        const wchar_t* name;
        const wchar_t* expected;
        BOOL read;
    } cases[] = {
        {L"NoZero", L"abc", TRUE}, {L"Inner", L"ab", TRUE},      {L"Empty", L"", TRUE},
        {L"OddSize", L"xy", TRUE}, {L"Missing", L"dflt", FALSE},
    };
    for (const Case& c : cases) {
        // Starting from "stale" shows that every case, read or missing, replaces the text.
        std::wstring text = L"stale";
        EXPECT_EQ(CPellacorApp::ReadRegString(text, HKEY_CURRENT_USER, kTestKey, c.name, L"dflt"),
                  c.read)
            << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

TEST(SettingsStore, NumbersAreExactlyFourBytes) {
    // Only a four-byte value is taken; eight bytes, two bytes and an eight-byte "Yes" string each
    // fall back to 1015, whatever their type.
    DWORD four = 1033;
    unsigned long long eight = 0x1122334455667788ull;
    unsigned short two = 1014;
    ASSERT_TRUE(SetRaw(L"Four", REG_DWORD, &four, 4));
    ASSERT_TRUE(SetRaw(L"FourBinary", REG_BINARY, &four, 4));  // the type is not looked at
    ASSERT_TRUE(SetRaw(L"Eight", REG_QWORD, &eight, 8));
    ASSERT_TRUE(SetRaw(L"Two", REG_BINARY, &two, 2));
    ASSERT_TRUE(SetRaw(L"Text", REG_SZ, L"Yes", 8));

    struct Case {
        const wchar_t* name;
        DWORD expected;
        BOOL read;
    } cases[] = {
        {L"Four", 1033, TRUE}, {L"FourBinary", 1033, TRUE}, {L"Eight", 1015, FALSE},
        {L"Two", 1015, FALSE}, {L"Text", 1015, FALSE},      {L"Missing", 1015, FALSE},
    };
    for (const Case& c : cases) {
        // Guards on both sides show a write past the 32-bit result.
        DWORD guarded[3] = {0xAAAAAAAA, 0, 0xBBBBBBBB};
        EXPECT_EQ(
            CPellacorApp::ReadRegDword(&guarded[1], HKEY_CURRENT_USER, kTestKey, c.name, 1015),
            c.read)
            << c.name;
        EXPECT_EQ(guarded[1], c.expected) << c.name;
        EXPECT_EQ(guarded[0], 0xAAAAAAAAu);
        EXPECT_EQ(guarded[2], 0xBBBBBBBBu);
    }
}

TEST(SettingsStore, WrittenValuesReadBack) {
    EXPECT_TRUE(CPellacorApp::WriteSetting(settings::kLastOutputRes, settings::kResolution75));
    EXPECT_EQ(CPellacorApp::ReadSetting(settings::kLastOutputRes), settings::kResolution75);
    // Non-Latin characters check that wide text survives the round trip unchanged.
    EXPECT_TRUE(CPellacorApp::WriteSetting(settings::kRecentPath, L"C:\\Users\\me\\Документы"));
    EXPECT_EQ(CPellacorApp::ReadSetting(settings::kRecentPath), L"C:\\Users\\me\\Документы");
    // Machine values live in the other hive: a per-user one changes nothing.
    ASSERT_TRUE(CPellacorApp::WriteRegString(HKEY_CURRENT_USER, settings::kKey, L"per-user body",
                                             L"EmailText"));
    // The passed fallback comes back even though a per-user "EmailText" was just written.
    EXPECT_EQ(CPellacorApp::ReadSetting(settings::kEmailText, L"resource text"), L"resource text");
}

}  // namespace
