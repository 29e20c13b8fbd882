// The presence test for a mail system, against win.ini and the registry of this test's prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/mail_system.h"
#include "framework/handles.h"

namespace {

// Deleted and rebuilt for each case so no value from an earlier case remains.
constexpr const wchar_t* kMessagingKey = L"SOFTWARE\\Microsoft\\Windows Messaging Subsystem";

// Present when win.ini's [Mail] MAPI is "1", or else when the registry value MAPI is exactly "1";
// "11", "1111" and " 1" do not count, and "x" in win.ini counts as not "1".
TEST(MailSystem, PresentByWinIniOrTheMessagingSubsystem) {
    struct Case {
        const wchar_t* winIni;  // null: no entry
        bool key;
        const wchar_t* mapi;  // null: no value
        BOOL present;
    } cases[] = {
        {L"1", false, nullptr, TRUE}, {L"1", true, L"0", TRUE},     {L"0", true, L"1", TRUE},
        {nullptr, true, L"1", TRUE},  {L"0", true, L"0", FALSE},    {L"0", true, L"11", FALSE},
        {L"0", true, L"1111", FALSE},  // longer than the eight bytes read
        {L"0", true, L" 1", FALSE},   {L"0", true, nullptr, FALSE}, {L"0", false, nullptr, FALSE},
        {L"x", true, L"0", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.winIni ? c.winIni : L"-") << " / " << c.key << " / "
                                        << (c.mapi ? c.mapi : L"-"));
        // A null string removes the entry from win.ini.
        ASSERT_TRUE(::WriteProfileStringW(L"Mail", L"MAPI", c.winIni));
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kMessagingKey);
        if (c.key) {
            fw::UniqueRegKey key;
            ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMessagingKey, 0, nullptr, 0,
                                        KEY_SET_VALUE, nullptr, key.put(), nullptr),
                      ERROR_SUCCESS);
            if (c.mapi != nullptr)
                ::RegSetValueExW(key.get(), L"MAPI", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(c.mapi),
                                 static_cast<DWORD>((::lstrlenW(c.mapi) + 1) * sizeof(wchar_t)));
        }
        EXPECT_EQ(mail::IsMailSystemPresent(), c.present);
    }
}

}  // namespace
