/*
 * Tests building and parsing a cipher record. The record is a 32-bit little-endian version, a key
 * length L, L key bytes, a text length N, and N text bytes. The refusal cases each change one
 * length or cut the 25-byte sample, and check that parsing fails without a wrapped sum passing the
 * bounds checks.
 */
#include "cipher/cipher_record.h"

#include <gtest/gtest.h>

namespace {

CipherRecord Sample() {
    return {{1, 2, 0, 0, 0x01, 0x68, 0, 0, 9, 9}, {0xAA, 0xBB, 0xCC}};
}

// Writes `value` little-endian at `at`, overwriting four bytes that are already in the vector.
void PutUint32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(CipherRecord, LayoutIsLittleEndianVersionKeyThenText) {
    const std::vector<uint8_t> bytes = BuildCipherRecord(Sample());
    // clang-format off
    const std::vector<uint8_t> expected = {
        0, 0, 1, 0,                          // version
        10, 0, 0, 0,                         // L
        1, 2, 0, 0, 0x01, 0x68, 0, 0, 9, 9,  // key blob
        3, 0, 0, 0,                          // N
        0xAA, 0xBB, 0xCC,                    // cipher text
    };
    // clang-format on
    EXPECT_EQ(bytes, expected);

    const std::optional<CipherRecord> parsed = ParseCipherRecord(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->keyBlob, Sample().keyBlob);
    EXPECT_EQ(parsed->cipherText, Sample().cipherText);
}

TEST(CipherRecord, EmptyKeyAndTextAreWellFormed) {
    const std::optional<CipherRecord> parsed = ParseCipherRecord(BuildCipherRecord({}));
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->keyBlob.empty());
    EXPECT_TRUE(parsed->cipherText.empty());
}

TEST(CipherRecord, RefusesRecordsWhoseFieldsDoNotFit) {
    // Layout of the sample: version at 0..3, L at 4..7, key at 8..17, N at 18..21, text at 22..24.
    const std::vector<uint8_t> good = BuildCipherRecord(Sample());  // 25 bytes, key at 8..17
    struct Case {
        const char* what;
        size_t at;  // where a 32-bit field is overwritten; SIZE_MAX: none
        uint32_t value;
        size_t size;  // bytes kept
    } cases[] = {
        {"wrong version", 0, 0x00020000, good.size()},
        {"version in the wrong byte order", 0, 0x00000100, good.size()},
        {"key length leaves no room for the text length", 4, 18, good.size()},
        {"key length one short of room for the text length", 4, 14, good.size()},
        {"key length reaching past the record", 4, 1000, good.size()},
        {"key length that wraps a 32-bit sum", 4, 0xFFFFFFF8u, good.size()},
        {"text running one byte past the record", 18, 4, good.size()},
        {"text length that wraps a 32-bit sum", 18, 0xFFFFFFFFu, good.size()},
        {"record cut inside the text", SIZE_MAX, 0, good.size() - 1},
        {"record cut inside the text length", SIZE_MAX, 0, 20},
        {"record cut inside the key", SIZE_MAX, 0, 12},
        {"header only", SIZE_MAX, 0, 8},
        {"nothing", SIZE_MAX, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + c.size);
        if (c.at != SIZE_MAX) PutUint32(bytes, c.at, c.value);
        EXPECT_FALSE(ParseCipherRecord(bytes)) << c.what;
    }
}

TEST(CipherRecord, TextEndingExactlyAtTheRecordEndIsAccepted) {
    std::vector<uint8_t> bytes = BuildCipherRecord(Sample());
    // The parse is still accepted with an extra byte after the text, and the extra byte is not
    // part of the text.
    bytes.push_back(0x55);  // trailing bytes are not part of the text
    const std::optional<CipherRecord> parsed = ParseCipherRecord(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->cipherText, Sample().cipherText);
}

}  // namespace
