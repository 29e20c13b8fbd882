// The destination dialog's one password rule, applied once: at Create, the password is the text
// of the password box as typed, blanks included, and that same text encrypts the PDF and opens an
// existing file at the end of the job, in both modes and in silent mode.
#pragma once

#include <string>

namespace password_rule {

// What the two boxes allow: no password (Create as it is, the strength buttons off but their
// choice kept), a confirmed one (Create and the strength buttons on), or one not confirmed yet
// (Create off).
enum class State { kNone, kConfirmed, kUnconfirmed };

State Check(const std::wstring& password, const std::wstring& confirmation);

}  // namespace password_rule
