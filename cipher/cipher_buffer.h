#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Both exports work in buffers of this size, terminator included; callers pass output buffers
// of this size.
constexpr size_t kCipherBufferSize = 1024;

// The caller's text, or nothing when it is null or does not end within the buffer. Never reads
// past the first NUL or past the buffer size.
std::optional<std::string> ReadCipherInput(const char* text);

// Writes the result with its terminator, or the empty string when there is no result or it
// does not fit; never writes more than kCipherBufferSize bytes. A null output is left alone.
void WriteCipherOutput(const std::optional<std::string>& result, char* output) noexcept;
