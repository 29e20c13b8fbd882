/*
 * Tests the limits of the fixed-size cipher input and output buffers, and the choice of cipher
 * path from a GetVersion value.
 */
#include "cipher/cipher_buffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "cipher/cipher_path.h"

namespace {

TEST(CipherBuffer, InputMustEndWithinTheBuffer) {
    // A null input is refused, while an empty string is read as an empty result.
    EXPECT_FALSE(ReadCipherInput(nullptr));
    EXPECT_EQ(ReadCipherInput(""), "");

    // Exactly sized allocations, so that ASan catches a read past the text.
    for (size_t length : {1u, 1023u}) {
        std::vector<char> text(length + 1, 'p');
        text[length] = '\0';
        EXPECT_EQ(ReadCipherInput(text.data()), std::string(length, 'p')) << length;
    }
    std::vector<char> unterminated(kCipherBufferSize, 'p');
    // A buffer of kCipherBufferSize characters with no NUL in it must be refused without reading
    // past its end.
    EXPECT_FALSE(ReadCipherInput(unterminated.data()));
}

TEST(CipherBuffer, OutputIsTheResultOrEmptyAndNeverPassesTheBuffer) {
    const struct {
        std::optional<std::string> result;
        std::string written;
    } cases[] = {
        {std::string("abc"), "abc"},  {std::string(1023, 'r'), std::string(1023, 'r')},
        {std::string(1024, 'r'), ""}, {std::string(""), ""},
        {std::nullopt, ""},           {std::string("ab\0cd", 5), ""},
    };
    for (const auto& c : cases) {
        std::vector<char> output(kCipherBufferSize, 'x');  // ASan guards the end
        WriteCipherOutput(c.result, output.data());
        EXPECT_EQ(std::string(output.data()), c.written);
    }
    // A null output buffer is only checked not to crash.
    WriteCipherOutput(std::string("abc"), nullptr);
}

TEST(CipherPath, DataProtectionFromMajorVersionFive) {
    // GetVersion: major version in the low byte, minor in the next, build above.
    EXPECT_EQ(ChooseCipherPath(0x00000004), CipherPath::CryptoApi);
    EXPECT_EQ(ChooseCipherPath(0x0A5A0004), CipherPath::CryptoApi);  // 4.90
    // Only the major version decides: 4.90 still gives CryptoApi, and any major version of 5 or
    // above gives DataProtection.
    EXPECT_EQ(ChooseCipherPath(0x00000005), CipherPath::DataProtection);
    EXPECT_EQ(ChooseCipherPath(0x23F00206), CipherPath::DataProtection);  // 6.2
    EXPECT_EQ(ChooseCipherPath(0x0000000A), CipherPath::DataProtection);
}

}  // namespace
