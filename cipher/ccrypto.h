#pragma once

#include <windows.h>

#include <wincrypt.h>

#include <string>

#include "framework/handles.h"

// The older path: a per-container key-exchange pair wraps a fresh RC4 session key for every
// text. Made for one call and destroyed after it; the destructor releases the context.
class CCrypto {
public:
    static constexpr const char* kContainer = "LMKUBAG_UAZVELD_4_7";

    // Always the base provider in the library; tests name another to run the same steps where
    // the base provider cannot restore its own session keys (Wine).
    explicit CCrypto(const char* providerName = MS_DEF_PROV_A) : providerName_(providerName) {}
    CCrypto(const CCrypto&) = delete;
    CCrypto& operator=(const CCrypto&) = delete;

    // An empty text protects to an empty printable form. Fails with E_FAIL, or E_OUTOFMEMORY.
    HRESULT Protect(const std::string& clear, std::string& printable);
    HRESULT Restore(const std::string& printable, std::string& clear);

private:
    HRESULT SetUp();
    HRESULT Run(HRESULT (CCrypto::*step)(const std::string&, std::string&), const std::string& in,
                std::string& out);
    HRESULT DoProtect(const std::string& clear, std::string& printable);
    HRESULT DoRestore(const std::string& printable, std::string& clear);

    const char* providerName_;
    fw::UniqueCryptProvider provider_;
};
