#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The record of the CryptoAPI path, little-endian:
//   version (4) | L (4) | session key blob (L) | N (4) | RC4 cipher text (N)
constexpr uint32_t kCipherRecordVersion = 0x00010000;

struct CipherRecord {
    std::vector<uint8_t> keyBlob;
    std::vector<uint8_t> cipherText;
};

std::vector<uint8_t> BuildCipherRecord(const CipherRecord& record);

// Refuses a wrong version and any length field that reaches past the record. Bytes after the
// cipher text are ignored.
std::optional<CipherRecord> ParseCipherRecord(const std::vector<uint8_t>& bytes);
