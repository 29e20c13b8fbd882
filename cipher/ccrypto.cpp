/*
 * Protects text with a fresh RC4 session key and stores that key as a blob wrapped by the
 * container's key-exchange pair. The blob and the cipher text go into a cipher record, which is
 * then encoded as base64. SetUp opens or creates the named container, makes sure both key pairs
 * exist, and keeps the provider for later calls. Run always calls SetUp before a step and turns
 * exceptions into HRESULTs. Protect and Restore check their input, then go through Run.
 */
#include "cipher/ccrypto.h"

#include <new>
#include <vector>

#include "cipher/base64.h"
#include "cipher/cipher_record.h"
#include "framework/handles.h"

namespace {

// Empty when the context cannot be had; GetLastError() then says why.
fw::UniqueCryptProvider AcquireContext(const char* container, const char* providerName,
                                       DWORD flags) {
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextA(&provider, container, providerName, PROV_RSA_FULL, flags)) return {};
    return fw::UniqueCryptProvider(provider);
}

bool EnsureKeyPair(HCRYPTPROV provider, DWORD keySpec) {
    fw::UniqueCryptKey key;
    // An existing pair is enough; the handle fetched here is released when key goes out of scope.
    if (CryptGetUserKey(provider, keySpec, key.put())) return true;
    // Only a missing key leads to generating one; any other error fails the setup.
    if (static_cast<HRESULT>(GetLastError()) != NTE_NO_KEY) return false;
    return CryptGenKey(provider, keySpec, 0, key.put()) != FALSE;
}

}  // namespace

HRESULT CCrypto::SetUp() {
    // The provider is acquired once per object and reused by every later step.
    if (provider_) return S_OK;
    fw::UniqueCryptProvider provider = AcquireContext(kContainer, providerName_, 0);
    if (!provider) {
        // NTE_BAD_KEYSET means the container does not exist yet, so it is created with
        // CRYPT_NEWKEYSET; any other failure ends the setup.
        if (static_cast<HRESULT>(GetLastError()) != NTE_BAD_KEYSET) return E_FAIL;
        provider = AcquireContext(kContainer, providerName_, CRYPT_NEWKEYSET);
        if (!provider) return E_FAIL;
    }
    if (!EnsureKeyPair(provider.get(), AT_SIGNATURE) ||
        !EnsureKeyPair(provider.get(), AT_KEYEXCHANGE)) {
        return E_FAIL;
    }
    // Kept only after both pairs exist, so a failed setup leaves provider_ empty and the next call
    // tries again.
    provider_ = std::move(provider);
    return S_OK;
}

HRESULT CCrypto::Run(HRESULT (CCrypto::*step)(const std::string&, std::string&),
                     const std::string& in, std::string& out) {
    try {
        const HRESULT setUp = SetUp();
        if (FAILED(setUp)) return setUp;
        return (this->*step)(in, out);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CCrypto::Protect(const std::string& clear, std::string& printable) {
    printable.clear();
    // An empty text returns at once, without touching the provider.
    if (clear.empty()) return S_OK;
    return Run(&CCrypto::DoProtect, clear, printable);
}

HRESULT CCrypto::Restore(const std::string& printable, std::string& clear) {
    clear.clear();
    // Short texts are refused before any provider work; ParseCipherRecord still rejects any record
    // under 12 bytes.
    if (printable.size() < 9) return E_FAIL;
    return Run(&CCrypto::DoRestore, printable, clear);
}

HRESULT CCrypto::DoProtect(const std::string& clear, std::string& printable) {
    fw::UniqueCryptKey exchangeKey, sessionKey;
    if (!CryptGetUserKey(provider_.get(), AT_KEYEXCHANGE, exchangeKey.put()) ||
        !CryptGenKey(provider_.get(), CALG_RC4, CRYPT_EXPORTABLE, sessionKey.put())) {
        return E_FAIL;
    }
    CipherRecord record;
    DWORD blobLength = 0;
    // The first export, with no buffer, only reports the blob's size; the second fills the blob,
    // and the resize trims it to the length actually written.
    if (!CryptExportKey(sessionKey.get(), exchangeKey.get(), SIMPLEBLOB, 0, nullptr, &blobLength)) {
        return E_FAIL;
    }
    record.keyBlob.resize(blobLength);
    if (!CryptExportKey(sessionKey.get(), exchangeKey.get(), SIMPLEBLOB, 0, record.keyBlob.data(),
                        &blobLength)) {
        return E_FAIL;
    }
    record.keyBlob.resize(blobLength);

    fw::UniqueCryptHash hash;
    // DoRestore creates the same MD5 hash for CryptDecrypt, so that both sides hash the data in
    // the same way.
    if (!CryptCreateHash(provider_.get(), CALG_MD5, 0, 0, hash.put())) return E_FAIL;
    // RC4 is a stream cipher: the cipher text is exactly as long as the clear text.
    record.cipherText.assign(clear.begin(), clear.end());
    DWORD length = static_cast<DWORD>(record.cipherText.size());
    // The buffer size passed equals the data length, so a provider that would need more room fails
    // here or is caught by the length check.
    if (!CryptEncrypt(sessionKey.get(), hash.get(), TRUE, 0, record.cipherText.data(), &length,
                      length) ||
        length != record.cipherText.size()) {
        return E_FAIL;
    }
    const std::vector<uint8_t> bytes = BuildCipherRecord(record);
    printable = Base64Encode(bytes.data(), bytes.size());
    return S_OK;
}

HRESULT CCrypto::DoRestore(const std::string& printable, std::string& clear) {
    fw::UniqueCryptHash hash;
    if (!CryptCreateHash(provider_.get(), CALG_MD5, 0, 0, hash.put())) return E_FAIL;
    // Base64Decode skips unknown characters, so it is the record parse that rejects malformed
    // input.
    std::optional<CipherRecord> record = ParseCipherRecord(Base64Decode(printable));
    if (!record) return E_FAIL;

    fw::UniqueCryptKey exchangeKey, sessionKey;
    if (!CryptGetUserKey(provider_.get(), AT_KEYEXCHANGE, exchangeKey.put()) ||
        !CryptImportKey(provider_.get(), record->keyBlob.data(),
                        static_cast<DWORD>(record->keyBlob.size()), exchangeKey.get(), 0,
                        sessionKey.put())) {
        return E_FAIL;
    }
    DWORD length = static_cast<DWORD>(record->cipherText.size());
    // Decrypts in place; the length check keeps the assign below within the buffer.
    if (!CryptDecrypt(sessionKey.get(), hash.get(), TRUE, 0, record->cipherText.data(), &length) ||
        length > record->cipherText.size()) {
        return E_FAIL;
    }
    clear.assign(record->cipherText.begin(), record->cipherText.begin() + length);
    return S_OK;
}
