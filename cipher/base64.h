#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Standard alphabet with "=" padding. With lineLength 0 the text is one line; otherwise CR LF
// follows every lineLength characters, but never ends the text.
std::string Base64Encode(const uint8_t* data, size_t size, size_t lineLength = 0);

// Reads text up to its first NUL or `size` characters, whichever comes first. Characters outside
// the alphabet (line breaks, padding, anything else) are skipped; a last group of two or three
// characters gives one or two bytes, and a lone last character gives nothing.
std::vector<uint8_t> Base64Decode(const char* text, size_t size);
std::vector<uint8_t> Base64Decode(const std::string& text);
