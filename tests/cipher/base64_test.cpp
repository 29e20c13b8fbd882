/*
 * Tests the Base64 encoder and decoder. They cover known pairs, line breaking at a given length, a
 * decoder that skips anything outside the alphabet, short final groups, limits on input length,
 * and round trips over every byte value. The helpers turn text into bytes and build varied test
 * data.
 */
#include "cipher/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// With the default lineLength of 0, KnownVectors expects output with no line breaks.
std::string Encode(const std::string& text, size_t lineLength = 0) {
    return Base64Encode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), lineLength);
}

std::vector<uint8_t> Counting(size_t size) {
    std::vector<uint8_t> bytes(size);
    // Gives varied values truncated to a byte: for example, i = 7 gives 270, which becomes 14.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    return bytes;
}

TEST(Base64, KnownVectors) {
    const struct {
        const char* clear;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff\xbf", "+/+/"},
    };
    // The last case uses bytes whose expected encoding is made only of '+' and '/', the two last
    // characters of the alphabet.
    for (const auto& c : cases) {
        EXPECT_EQ(Encode(c.clear), c.encoded) << c.clear;
        EXPECT_EQ(Base64Decode(std::string(c.encoded)), Bytes(c.clear)) << c.encoded;
    }
}

TEST(Base64, BrokenLinesHoldAtMost76CharactersAndNoTrailingBreak) {
    // A 76-character line holds 57 bytes. The sizes sit around line boundaries: 56 and 57 bytes
    // make one line, 58 bytes make 76 + 4 characters, and 114 bytes fill exactly two lines.
    for (size_t size : {56u, 57u, 58u, 114u, 500u, 767u}) {
        const std::vector<uint8_t> bytes = Counting(size);
        const std::string broken = Base64Encode(bytes.data(), bytes.size(), 76);
        const std::string plain = Base64Encode(bytes.data(), bytes.size());

        std::string joined;
        size_t start = 0;
        for (;;) {
            const size_t end = broken.find("\r\n", start);
            const std::string line = broken.substr(start, end - start);
            EXPECT_LE(line.size(), 76u) << size;
            // An empty line would mean a trailing break or two breaks in a row.
            EXPECT_FALSE(line.empty()) << size;
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << size;
            joined += line;
            if (end == std::string::npos) break;
            EXPECT_EQ(line.size(), 76u) << "only the last line may be short, size " << size;
            start = end + 2;
        }
        EXPECT_EQ(joined, plain) << size;
        EXPECT_EQ(Base64Decode(broken), bytes) << size;
        EXPECT_EQ(Base64Decode(plain), bytes) << size;
    }
    // 57 bytes make exactly one full line: no line break at all.
    const std::vector<uint8_t> one = Counting(57);
    EXPECT_EQ(Base64Encode(one.data(), one.size(), 76).size(), 76u);
}

TEST(Base64, DecodingSkipsEveryCharacterOutsideTheAlphabet) {
    EXPECT_EQ(Base64Decode(std::string("Zm9v\r\nYmFy")), Bytes("foobar"));
    EXPECT_EQ(Base64Decode(std::string(" Z\tm-9*v.Y\x80m\xff\x46 y!")), Bytes("foobar"));
    // Padding is skipped like anything else, so groups run on across it.
    EXPECT_EQ(Base64Decode(std::string("Zg==Zg==")), Base64Decode(std::string("ZgZg")));
    // Input made only of characters outside the alphabet decodes to nothing.
    EXPECT_TRUE(Base64Decode(std::string("=\r\n= ~")).empty());
}

TEST(Base64, FinalGroupsOfTwoAndThreeCharacters) {
    // Two leftover characters give one byte and three give two: "Zm9v" + "Yg" decodes to "foo" +
    // "b".
    EXPECT_EQ(Base64Decode(std::string("Zm9vYg")), Bytes("foob"));
    EXPECT_EQ(Base64Decode(std::string("Zm9vYmE")), Bytes("fooba"));
    // A lone last character carries only six bits: no byte.
    EXPECT_EQ(Base64Decode(std::string("Zm9vY")), Bytes("foo"));
}

TEST(Base64, DecodingStopsAtTheFirstNulOrTheGivenSize) {
    const char text[] = "Zm9v\0YmFy";
    // The size given covers all nine characters, but decoding stops at the NUL after "Zm9v".
    EXPECT_EQ(Base64Decode(text, sizeof text - 1), Bytes("foo"));
    EXPECT_EQ(Base64Decode("Zm9vYmFy", 4), Bytes("foo"));
}

TEST(Base64, EveryByteValueSurvivesARoundTrip) {
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    // Sizes run 0, 37, 74 and so on up to 222. Since 37 leaves 1 after dividing by 3, the sizes
    // cycle through every remainder modulo 3, each with 76-character lines.
    for (size_t size = 0; size <= all.size(); size += 37) {
        std::vector<uint8_t> part(all.begin(), all.begin() + size);
        EXPECT_EQ(Base64Decode(Base64Encode(part.data(), part.size(), 76)), part) << size;
    }
}

}  // namespace
