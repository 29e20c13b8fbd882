/*
 * Tests how stored text settings are read. A flag is on only for exactly "Yes". The silent
 * encryption level recognises only an exact "128" or "256" and falls back to 40-bit for anything
 * else. EncryptionStrength maps the three stored modes to 0, 1 and 2, and any other value to 1.
 */
#include "common/settings.h"

#include <gtest/gtest.h>

namespace {

TEST(Settings, FlagsAreYesExactly) {
    EXPECT_TRUE(settings::IsYes(L"Yes"));
    for (const wchar_t* text : {L"yes", L"YES", L" Yes", L"Yes ", L"", L"No", L"Y"})
        EXPECT_FALSE(settings::IsYes(text)) << text;
}

TEST(Settings, SilentEncryptionLevel) {
    EXPECT_EQ(settings::SilentEncryptionMode(L"128"), settings::kEncryption128);
    EXPECT_EQ(settings::SilentEncryptionMode(L"256"), settings::kEncryptionAes256);
    for (const wchar_t* text : {L"40", L"", L"128 ", L" 128", L"256 ", L"AES", L"abc"})
        EXPECT_EQ(settings::SilentEncryptionMode(text), settings::kEncryption40) << text;
}

TEST(Settings, EncryptionStrengthOfAStoredChoice) {
    EXPECT_EQ(settings::EncryptionStrength(settings::kEncryption40), 0);
    EXPECT_EQ(settings::EncryptionStrength(settings::kEncryption128), 1);
    EXPECT_EQ(settings::EncryptionStrength(settings::kEncryptionAes256), 2);
    EXPECT_EQ(settings::EncryptionStrength(0), 1);
    EXPECT_EQ(settings::EncryptionStrength(1021), 1);
}

}  // namespace
