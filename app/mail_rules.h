// What e-mail delivery decides without the platform: the attachment's name, the message for a
// mail library's return code, and how much ANSI text fits a fixed buffer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mail {

constexpr size_t kTextBufferSize = 1024;  // the path, the attachment name and the subject
constexpr size_t kBodyBufferSize = 4096;

// The name unchanged when it has a dot anywhere; otherwise, also when empty, with ".pdf".
std::wstring AttachmentName(const std::wstring& name);

// The string id of the message shown for a MAPISendMail return code; 0 for the codes that show
// nothing (success, the user's cancel, 7 and anything above 26).
unsigned ErrorStringId(unsigned long code);

// How many bytes of `text` fit a buffer of `capacity` bytes beside its terminating zero, ending
// on a character boundary of a code page whose double-byte characters start with a lead byte.
using LeadBytePredicate = bool (*)(unsigned char);
size_t FittingLength(std::string_view text, size_t capacity, LeadBytePredicate isLeadByte);
// The same where the ANSI code page is UTF-8 (a system-wide option of newer systems).
size_t Utf8FittingLength(std::string_view text, size_t capacity);

}  // namespace mail
