/*
 * Converts wide text to the ANSI code page for fixed-size, zero-terminated buffers. ToAnsi
 * converts the whole text and reports whether anything was lost. ToAnsiBuffer cuts that result on
 * a character boundary of the active code page. ToAnsiPath falls back to the short path when the
 * long one is not exact.
 */
#include "app/ansi_buffer.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "app/mail_rules.h"

namespace mail {

namespace {

bool IsUtf8() {
    return ::GetACP() == CP_UTF8;
}

bool IsAnsiLeadByte(unsigned char byte) {
    return ::IsDBCSLeadByteEx(CP_ACP, byte) != FALSE;
}

std::string ToAnsi(const std::wstring& text, bool* lossless) {
    // The UTF code pages take no flag for characters they could not convert: they convert all.
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultFlag = IsUtf8() || ::GetACP() == CP_UTF7 ? nullptr : &usedDefault;
    // Anything near this length is cut to a few kilobytes anyway.
    int count = static_cast<int>(std::min<size_t>(text.size(), INT_MAX / 4));
    // The first call only measures the bytes needed. An empty text skips both calls, since the API
    // rejects a zero length.
    int size = count == 0 ? 0
                          : ::WideCharToMultiByte(CP_ACP, 0, text.data(), count, nullptr, 0,
                                                  nullptr, usedDefaultFlag);
    std::string ansi(static_cast<size_t>(std::max(size, 0)), '\0');
    if (size > 0)
        size = ::WideCharToMultiByte(CP_ACP, 0, text.data(), count, ansi.data(), size, nullptr,
                                     usedDefaultFlag);
    if (size <= 0) ansi.clear();
    // An empty text counts as converted; otherwise an empty result means a call failed. A count
    // below text.size() means the input was cut, so the result is not lossless.
    bool converted = count == 0 || !ansi.empty();
    *lossless = converted && !usedDefault && static_cast<size_t>(count) == text.size();
    return ansi;
}

}  // namespace

AnsiBuffer ToAnsiBuffer(const std::wstring& text, size_t capacity) {
    AnsiBuffer result{std::vector<char>(capacity, '\0'), true};
    bool lossless = false;
    std::string ansi = ToAnsi(text, &lossless);
    // Both cuts stop at capacity - 1 at most, so the zero-filled buffer keeps its terminating
    // zero.
    size_t length = IsUtf8() ? Utf8FittingLength(ansi, capacity)
                             : FittingLength(ansi, capacity, IsAnsiLeadByte);
    std::memcpy(result.bytes.data(), ansi.data(), length);
    result.exact = lossless && length == ansi.size();
    return result;
}

AnsiBuffer ToAnsiPath(const std::wstring& path, size_t capacity) {
    AnsiBuffer full = ToAnsiBuffer(path, capacity);
    if (full.exact) return full;
    // This call returns the size needed, including the terminating zero. 0 means no short form
    // could be had.
    DWORD size = ::GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return full;
    std::wstring shortPath(size, L'\0');
    DWORD length = ::GetShortPathNameW(path.c_str(), shortPath.data(), size);
    // A length at or past size means the needed size changed between the two calls.
    if (length == 0 || length >= size) return full;
    shortPath.resize(length);
    AnsiBuffer brief = ToAnsiBuffer(shortPath, capacity);
    // The long form's cut text is kept when the short form is not exact either.
    return brief.exact ? brief : full;
}

}  // namespace mail
