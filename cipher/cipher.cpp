/*
 * Sends each protect or restore call either to the data protection helpers or to CCrypto, as the
 * chosen path says. Each CCrypto call uses its own temporary object, so its context is released
 * right after the call. Failed HRESULTs become an empty optional.
 */
#include "cipher/cipher.h"

#include <windows.h>

#include "cipher/ccrypto.h"
#include "cipher/data_protection.h"

CipherPath CurrentCipherPath() {
    return ChooseCipherPath(GetVersion());
}

std::optional<std::string> ProtectString(CipherPath path, const std::string& clear) {
    if (path == CipherPath::DataProtection) return ProtectWithDataProtection(clear);
    std::string printable;
    if (FAILED(CCrypto().Protect(clear, printable))) return std::nullopt;
    return printable;
}

std::optional<std::string> RestoreString(CipherPath path, const std::string& printable) {
    if (path == CipherPath::DataProtection) return RestoreWithDataProtection(printable);
    std::string clear;
    if (FAILED(CCrypto().Restore(printable, clear))) return std::nullopt;
    return clear;
}
