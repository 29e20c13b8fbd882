// Vaultine.dll as Pellacor uses it: loaded by full path, exports looked up by name.
#include "cipher/vaultine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/message_box_answerer.h"
#include "tests/support/processes.h"

namespace {

const size_t kBuffer = 1024;
const size_t kGuard = 64;
const char kGuardByte = '\x5A';

// Any byte but NUL may appear in an ANSI text.
std::string TextOfLength(size_t length) {
    std::string text(length, ' ');
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(1 + (i * 53 + 7) % 255);
    return text;
}

std::string WithoutLineBreaks(std::string text) {
    text.erase(
        std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
        text.end());
    return text;
}

class VaultineDll : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library_);
        encrypt_ = library_.Export<VaultineExport>("EncryptStringEx");
        decrypt_ = library_.Export<VaultineExport>("DecryptStringEx");
        ASSERT_NE(encrypt_, nullptr);
        ASSERT_NE(decrypt_, nullptr);
    }
    // Calls an export with a 1024-byte output buffer followed by guard bytes, and checks that
    // the call returned 1, terminated its output and left the guard alone.
    std::string Call(VaultineExport function, const std::string& input) {
        std::vector<char> output(kBuffer + kGuard, kGuardByte);
        EXPECT_EQ(function(input.c_str(), output.data()), 1);
        EXPECT_NE(std::memchr(output.data(), '\0', kBuffer), nullptr);
        EXPECT_EQ(std::string(output.data() + kBuffer, kGuard), std::string(kGuard, kGuardByte));
        return std::string(output.data());
    }
    std::string Encrypt(const std::string& clear) { return Call(encrypt_, clear); }
    std::string Decrypt(const std::string& printable) { return Call(decrypt_, printable); }

    testing_support::LoadedLibrary library_{L"Vaultine.dll"};
    VaultineExport encrypt_ = nullptr;
    VaultineExport decrypt_ = nullptr;
    testing_support::MessageBoxAnswerer boxes_;
};

TEST_F(VaultineDll, RoundTripsInLinesOfAtMost76Characters) {
    for (size_t length : {0u, 1u, 31u, 32u, 500u}) {
        const std::string clear = TextOfLength(length);
        const std::string printable = Encrypt(clear);
        ASSERT_FALSE(printable.empty()) << length;

        size_t start = 0, end;
        while ((end = printable.find("\r\n", start)) != std::string::npos) {
            EXPECT_EQ(end - start, 76u) << length;
            start = end + 2;
        }
        EXPECT_LE(printable.size() - start, 76u) << length;
        EXPECT_GT(printable.size(), start) << "no line break at the end, length " << length;

        EXPECT_EQ(Decrypt(printable), clear) << length;
        EXPECT_EQ(Decrypt(WithoutLineBreaks(printable)), clear) << length;
    }
    // The platform blob differs every time, yet both restore.
    EXPECT_NE(Encrypt("same"), Encrypt("same"));
    EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(VaultineDll, TextsThatDoNotFitTheBuffersGiveEmptyOutput) {
    // 1022 bytes fit the input buffer, but their protected form cannot fit 1023 characters.
    EXPECT_EQ(Encrypt(TextOfLength(1022)), "");
    EXPECT_EQ(Encrypt(TextOfLength(1023)), "");
    EXPECT_EQ(Encrypt(TextOfLength(4000)), "");

    const std::string printable = Encrypt("secret");
    EXPECT_EQ(Decrypt(printable + std::string(1023 - printable.size(), '\n')), "secret");
    EXPECT_EQ(Decrypt(printable + std::string(1024 - printable.size(), '\n')), "");
    EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(VaultineDll, DamagedTextRestoresToEmptyAfterShowingTheError) {
    std::string tampered = Encrypt("secret password");
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    const std::string cases[] = {tampered, tampered.substr(0, tampered.size() / 2), "secret",
                                 "!!!!", ""};
    for (const std::string& damaged : cases) {
        boxes_.Clear();
        EXPECT_EQ(Decrypt(damaged), "") << damaged;
        const std::vector<std::wstring> texts = boxes_.Texts();
        ASSERT_EQ(texts.size(), 1u) << damaged;
        EXPECT_FALSE(texts[0].empty()) << "the box shows the system's message";
    }
}

}  // namespace
