#pragma once

#include <optional>
#include <string>

#include "cipher/cipher_path.h"

// The path this platform takes, from GetVersion.
CipherPath CurrentCipherPath();

// Printable protected form of `clear`, or nothing when protection failed.
std::optional<std::string> ProtectString(CipherPath path, const std::string& clear);
// Clear text of a printable protected form, or nothing when it cannot be restored.
std::optional<std::string> RestoreString(CipherPath path, const std::string& printable);
