#include "cipher/cipher_buffer.h"

#include <cstring>

std::optional<std::string> ReadCipherInput(const char* text) {
    if (text == nullptr) return std::nullopt;
    for (size_t length = 0; length < kCipherBufferSize; ++length) {
        if (text[length] == '\0') return std::string(text, length);
    }
    return std::nullopt;
}

void WriteCipherOutput(const std::optional<std::string>& result, char* output) noexcept {
    if (output == nullptr) return;
    // A text with an inner NUL would read back shorter than it is: treat it as no text.
    if (!result || result->size() >= kCipherBufferSize || result->find('\0') != std::string::npos) {
        output[0] = '\0';
        return;
    }
    std::memcpy(output, result->c_str(), result->size() + 1);
}
