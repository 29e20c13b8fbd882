// Texts for Simple MAPI, which reads the ANSI code page: each in a zero-filled buffer of its own,
// never written past.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mail {

struct AnsiBuffer {
    std::vector<char> bytes;  // `capacity` bytes, ending in at least one zero
    bool exact = true;        // every character converted and nothing cut
};

// `text` in the ANSI code page, cut to fit on a character boundary.
AnsiBuffer ToAnsiBuffer(const std::wstring& text, size_t capacity);

// A path as a program that opens files by ANSI name can open it. A path that does not survive
// the code page (a folder named in another script) or does not fit goes by its short form when
// that does; otherwise it goes as converted, and the file will not be found.
AnsiBuffer ToAnsiPath(const std::wstring& path, size_t capacity);

}  // namespace mail
