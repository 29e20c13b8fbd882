// Vaultine.dll as Pellacor uses it: loaded by full path, exports looked up by name.
#include "cipher/vaultine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cipher/base64.h"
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

std::string Printable(const std::vector<uint8_t>& bytes) {
    return Base64Encode(bytes.data(), bytes.size(), 76);
}

uint32_t Uint32At(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t{bytes[at + i]} << (8 * i);
    return value;
}

// Where the six length fields of a protected record lie: description, salt, HMAC key, second
// HMAC key, data, signature; two 4-byte values follow the description and the HMAC key.
std::vector<size_t> LengthFields(const std::vector<uint8_t>& record) {
    std::vector<size_t> fields;
    size_t at = 44;
    for (size_t valuesAfter : {8u, 0u, 8u, 0u, 0u, 0u}) {
        fields.push_back(at);
        at += 4 + Uint32At(record, at) + valuesAfter;
    }
    return fields;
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

// Wine's service reads past a record whose lengths claim more than it holds and faults, taking
// the caller with it: none of these may reach it, and the process goes on to restore a good text.
TEST_F(VaultineDll, TextsThatAreNoProtectedRecordAreRefusedAndTheProcessGoesOn) {
    const std::string good = Encrypt("still here");
    const std::vector<uint8_t> record = Base64Decode(good);
    ASSERT_EQ(Printable(record), good);

    // What the service shows for a record of the right shape that it cannot use.
    std::vector<uint8_t> wrongVersion = record;
    wrongVersion[0] ^= 2;
    EXPECT_EQ(Decrypt(Printable(wrongVersion)), "");
    const std::vector<std::wstring> refusal = boxes_.Texts();
    ASSERT_EQ(refusal.size(), 1u);
    ASSERT_FALSE(refusal[0].empty());

    struct Case {
        std::string what, text;
    };
    const std::vector<uint8_t> ones767(767, 0xFF);
    std::string ones767Text = Base64Encode(ones767.data(), ones767.size());
    ones767Text.pop_back();  // its "=" would not fit the buffer; the text decodes the same
    std::vector<Case> cases = {
        {"64 '/', that is 48 bytes of 0xFF", std::string(64, '/')},
        {"1023 '/'", std::string(1023, '/')},
        {"767 bytes of 0xFF", ones767Text},
        {"record cut short by one byte", Printable({record.begin(), record.end() - 1})},
        {"record with one byte appended", Printable([&] {
             std::vector<uint8_t> longer = record;
             longer.push_back(0);
             return longer;
         }())},
    };
    const std::vector<size_t> fields = LengthFields(record);
    ASSERT_EQ(fields.back() + 4 + Uint32At(record, fields.back()), record.size());
    for (size_t at : fields) {
        for (uint32_t claim : {Uint32At(record, at) + 1, 0xFFFFFFFFu}) {
            std::vector<uint8_t> lying = record;
            for (int i = 0; i < 4; ++i) lying[at + i] = uint8_t(claim >> (8 * i));
            cases.push_back(
                {"length at " + std::to_string(at) + " raised to " + std::to_string(claim),
                 Printable(lying)});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.text.size(), 1023u);
        boxes_.Clear();
        EXPECT_EQ(Decrypt(c.text), "");
        EXPECT_EQ(boxes_.Texts(), refusal) << "refused like any record the service cannot use";
        EXPECT_EQ(Decrypt(good), "still here");
    }
}

}  // namespace
