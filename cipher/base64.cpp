/*
 * Encodes bytes as standard base64 with optional CR LF breaks and decodes such text back. SextetOf
 * maps a character to its 6-bit value, or to -1 for characters the decoder skips.
 */
#include "cipher/base64.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string Base64Encode(const uint8_t* data, size_t size, size_t lineLength) {
    std::string plain;
    // Every started three-byte group yields four characters; for example, 4 bytes give (4 + 2) / 3
    // * 4 = 8.
    plain.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        const size_t left = size - i;
        // Example: the bytes 0x4D 0x61 make the group 0x4D6100, whose sextets 19, 22 and 4 give
        // "TWE", then "=" for the missing third byte.
        uint32_t group = uint32_t{data[i]} << 16;
        if (left > 1) group |= uint32_t{data[i + 1]} << 8;
        if (left > 2) group |= data[i + 2];
        plain += kAlphabet[(group >> 18) & 63];
        plain += kAlphabet[(group >> 12) & 63];
        plain += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        plain += left > 2 ? kAlphabet[group & 63] : '=';
    }
    if (lineLength == 0 || plain.size() <= lineLength) return plain;

    std::string broken;
    // Room for one CR LF per full line.
    broken.reserve(plain.size() + plain.size() / lineLength * 2);
    for (size_t i = 0; i < plain.size(); i += lineLength) {
        if (i > 0) broken += "\r\n";
        broken.append(plain, i, lineLength);
    }
    return broken;
}

std::vector<uint8_t> Base64Decode(const char* text, size_t size) {
    std::vector<uint8_t> bytes;
    bytes.reserve(size / 4 * 3 + 2);
    uint32_t group = 0;
    int count = 0;
    for (size_t i = 0; i < size && text[i] != '\0'; ++i) {
        const int sextet = SextetOf(text[i]);
        if (sextet < 0) continue;
        group = (group << 6) | static_cast<uint32_t>(sextet);
        if (++count == 4) {
            bytes.push_back(static_cast<uint8_t>(group >> 16));
            bytes.push_back(static_cast<uint8_t>(group >> 8));
            bytes.push_back(static_cast<uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    // Leftover sextets are shifted up to a full 24 bits. For "TWE" the count is 3: the group is
    // shifted by 6 back to 0x4D6100, giving 0x4D and 0x61.
    if (count >= 2) {
        group <<= 6 * (4 - count);
        bytes.push_back(static_cast<uint8_t>(group >> 16));
        if (count == 3) bytes.push_back(static_cast<uint8_t>(group >> 8));
    }
    return bytes;
}

std::vector<uint8_t> Base64Decode(const std::string& text) {
    return Base64Decode(text.data(), text.size());
}
