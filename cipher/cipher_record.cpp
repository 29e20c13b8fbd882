/*
 * Builds and parses the cipher record: a version word, the key blob's length, the key blob, the
 * text's length, then the text. Every length is a 32-bit little-endian word.
 */
#include "cipher/cipher_record.h"

#include "cipher/little_endian.h"

namespace {

// Least significant byte first: 0x01020304 is written as 04 03 02 01.
void PutUint32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

std::vector<uint8_t> BuildCipherRecord(const CipherRecord& record) {
    std::vector<uint8_t> out;
    out.reserve(12 + record.keyBlob.size() + record.cipherText.size());
    PutUint32(out, kCipherRecordVersion);
    PutUint32(out, static_cast<uint32_t>(record.keyBlob.size()));
    out.insert(out.end(), record.keyBlob.begin(), record.keyBlob.end());
    PutUint32(out, static_cast<uint32_t>(record.cipherText.size()));
    out.insert(out.end(), record.cipherText.begin(), record.cipherText.end());
    return out;
}

std::optional<CipherRecord> ParseCipherRecord(const std::vector<uint8_t>& bytes) {
    // Lengths come from outside: compare in 64 bits so that no sum can wrap.
    const uint64_t size = bytes.size();
    if (size < 12 || ReadUint32Le(bytes.data()) != kCipherRecordVersion) return std::nullopt;
    const uint64_t keyLength = ReadUint32Le(bytes.data() + 4);
    // The version word, the key length word, the key blob and the text length word must all fit:
    // with a key length of 100, at least 112 bytes are needed.
    if (8 + keyLength + 4 > size) return std::nullopt;
    const size_t textAt = static_cast<size_t>(12 + keyLength);
    // The text length word sits directly before the text, at textAt - 4.
    const uint64_t textLength = ReadUint32Le(bytes.data() + textAt - 4);
    // Trailing bytes after the text are accepted and ignored.
    if (textAt + textLength > size) return std::nullopt;

    CipherRecord record;
    record.keyBlob.assign(bytes.begin() + 8, bytes.begin() + (textAt - 4));
    record.cipherText.assign(bytes.begin() + textAt, bytes.begin() + (textAt + textLength));
    return record;
}
