// libFuzzer target: a stored text as Vaultine reads it (buffer rules, Base64), the record checks of
// both protection paths on the decoded bytes, and the record check on the input's own bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cipher/base64.h"
#include "cipher/cipher_buffer.h"
#include "cipher/cipher_record.h"
#include "cipher/protected_record.h"

namespace {

// Wine's own reading of an accepted record, positions in 32 bits as Wine keeps them: every field
// it would copy must lie inside the record.
void CheckWineReading(const uint8_t* data, size_t size) {
    // 4: a value, 16: an id, 0: a 4-byte length and that many bytes.
    const uint32_t layout[] = {4, 16, 4, 16, 4, 0, 4, 4, 0, 4, 4, 4, 0, 0, 0};
    const uint32_t limit = static_cast<uint32_t>(size);
    uint32_t index = 0;
    for (uint32_t length : layout) {
        if (length == 0) {
            if (index + 4 > limit) return;
            length = uint32_t{data[index]} | uint32_t{data[index + 1]} << 8 |
                     uint32_t{data[index + 2]} << 16 | uint32_t{data[index + 3]} << 24;
            index += 4;
        }
        if (index + length > limit) return;
        if (uint64_t{index} + length > size) __builtin_trap();
        index += length;
    }
}

void CheckRecords(const std::vector<uint8_t>& bytes) {
    if (IsProtectedRecord(bytes.data(), bytes.size())) CheckWineReading(bytes.data(), bytes.size());
    if (std::optional<CipherRecord> record = ParseCipherRecord(bytes)) {
        if (12 + record->keyBlob.size() + record->cipherText.size() > bytes.size()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> raw(data, data + size);
    CheckRecords(raw);
    std::string text(raw.begin(), raw.end());
    text.push_back('\0');
    if (std::optional<std::string> input = ReadCipherInput(text.c_str())) {
        CheckRecords(Base64Decode(*input));
    }
    return 0;
}
