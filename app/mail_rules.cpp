#include "app/mail_rules.h"

#include <algorithm>

#include "res/resource.h"

namespace mail {

std::wstring AttachmentName(const std::wstring& name) {
    return name.find(L'.') == std::wstring::npos ? name + L".pdf" : name;
}

unsigned ErrorStringId(unsigned long code) {
    // The texts follow the codes in order; code 7 has none.
    if (code < 2 || code == 7 || code > 26) return 0;
    return IDS_MAPI_ERROR_FIRST + static_cast<unsigned>(code < 7 ? code - 2 : code - 3);
}

size_t FittingLength(std::string_view text, size_t capacity, LeadBytePredicate isLeadByte) {
    const size_t limit = capacity == 0 ? 0 : capacity - 1;
    size_t length = 0;
    // Walk from the start: a trail byte can look like a lead byte or a plain character.
    while (length < text.size()) {
        bool doubleByte =
            length + 1 < text.size() && isLeadByte(static_cast<unsigned char>(text[length]));
        size_t width = doubleByte ? 2 : 1;
        if (length + width > limit) break;
        length += width;
    }
    return length;
}

size_t Utf8FittingLength(std::string_view text, size_t capacity) {
    size_t length = std::min(text.size(), capacity == 0 ? 0 : capacity - 1);
    // A continuation byte just past the cut means the cut split a character: drop all of it.
    while (length > 0 && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

}  // namespace mail
