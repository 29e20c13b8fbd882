// Where qpdf takes its random bytes from (encryption keys, the starting vector of every AES
// stream): on Windows, the system's generator in one call each. qpdf's own source there opens a
// new cryptographic context for every request, which costs more than the encryption of a page.
#pragma once

namespace pdflib {

// Idempotent; elsewhere than Windows qpdf's own source stays.
void UseSystemRandom();

}  // namespace pdflib
