// The older CryptoAPI path, run directly through the library code (the exports take it only on
// platforms older than major version 5).
#include "cipher/ccrypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cipher/base64.h"
#include "cipher/cipher.h"
#include "cipher/cipher_buffer.h"
#include "cipher/cipher_record.h"

namespace {

// Builds a fixed text of the given length from bytes 1 to 255, never NUL, so it survives C
// strings; for example, byte 0 is 1+7=8 and byte 1 is 1+(53+7)=61.
std::string TextOfLength(size_t length) {
    std::string text(length, ' ');
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(1 + (i * 53 + 7) % 255);
    return text;
}

// On failure it flags the length that failed and returns an empty string, so the loop that called
// it runs on.
std::string Protect(const std::string& clear) {
    std::optional<std::string> printable = ProtectString(CipherPath::CryptoApi, clear);
    EXPECT_TRUE(printable) << clear.size();
    return printable.value_or("");
}

// A record that does not decode or parse fails the expectation and yields a default record, so
// later size checks fail instead of reading out of range.
CipherRecord RecordOf(const std::string& printable) {
    std::optional<CipherRecord> record = ParseCipherRecord(Base64Decode(printable));
    EXPECT_TRUE(record);
    return record.value_or(CipherRecord{});
}

// The inverse of RecordOf, used below to turn edited records back into stored texts.
std::string Printable(const CipherRecord& record) {
    const std::vector<uint8_t> bytes = BuildCipherRecord(record);
    return Base64Encode(bytes.data(), bytes.size());
}

// Whether this provider restores an RC4 key that it exported as a simple key blob. Wine's
// base provider does not (the imported key decrypts to something else).
bool ProviderRoundTripsSimpleBlobs() {
    // The protect call runs first because the acquire below passes no flags, which opens an
    // existing container and fails if none exists.
    std::string ignored;
    CCrypto().Protect("creates the container and its key pairs", ignored);
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextA(&provider, CCrypto::kContainer, MS_DEF_PROV_A, PROV_RSA_FULL, 0)) {
        return false;
    }
    bool same = false;
    HCRYPTKEY exchange = 0, original = 0, imported = 0;
    BYTE blob[512];
    DWORD blobLength = sizeof blob;
    char data[] = "probe text";
    // The length leaves out the terminating NUL; RC4 does not grow the data, so encrypting in
    // place within that same buffer size fits.
    DWORD length = sizeof data - 1;
    // Each call runs only if the one before succeeded; a handle still 0 marks a step that never
    // ran and is not destroyed below.
    if (CryptGetUserKey(provider, AT_KEYEXCHANGE, &exchange) &&
        CryptGenKey(provider, CALG_RC4, CRYPT_EXPORTABLE, &original) &&
        CryptExportKey(original, exchange, SIMPLEBLOB, 0, blob, &blobLength) &&
        CryptImportKey(provider, blob, blobLength, exchange, 0, &imported) &&
        CryptEncrypt(original, 0, TRUE, 0, reinterpret_cast<BYTE*>(data), &length, length) &&
        CryptDecrypt(imported, 0, TRUE, 0, reinterpret_cast<BYTE*>(data), &length)) {
        same = std::string(data, length) == "probe text";
    }
    // Keys are destroyed before the context that holds them is released.
    if (imported != 0) CryptDestroyKey(imported);
    if (original != 0) CryptDestroyKey(original);
    if (exchange != 0) CryptDestroyKey(exchange);
    CryptReleaseContext(provider, 0);
    return same;
}

TEST(CryptoApiPath, FirstUseCreatesTheContainerWithBothKeyPairs) {
    // Protecting any text is what creates the container, so this must come before the acquire.
    Protect("x");
    HCRYPTPROV provider = 0;
    ASSERT_TRUE(
        CryptAcquireContextA(&provider, CCrypto::kContainer, MS_DEF_PROV_A, PROV_RSA_FULL, 0));
    for (DWORD keySpec : {AT_SIGNATURE, AT_KEYEXCHANGE}) {
        HCRYPTKEY key = 0;
        EXPECT_TRUE(CryptGetUserKey(provider, keySpec, &key)) << keySpec;
        if (key != 0) CryptDestroyKey(key);
    }
    CryptReleaseContext(provider, 0);
}

TEST(CryptoApiPath, ProtectWritesOneLineRecordWithAWrappedRc4Key) {
    // Lengths on both sides of 32, plus one byte and a long text.
    for (size_t length : {1u, 31u, 32u, 500u}) {
        const std::string clear = TextOfLength(length);
        const std::string printable = Protect(clear);
        EXPECT_EQ(printable.find_first_of("\r\n"), std::string::npos) << length;

        const CipherRecord record = RecordOf(printable);
        // The size is checked first so both memcpy calls stay inside the blob; a default record
        // from RecordOf stops the loop here.
        ASSERT_GE(record.keyBlob.size(), sizeof(BLOBHEADER) + sizeof(ALG_ID)) << length;
        BLOBHEADER header;
        ALG_ID wrapping;
        // memcpy avoids reading the header through a pointer that may be misaligned.
        std::memcpy(&header, record.keyBlob.data(), sizeof header);
        std::memcpy(&wrapping, record.keyBlob.data() + sizeof header, sizeof wrapping);
        EXPECT_EQ(header.bType, SIMPLEBLOB);
        EXPECT_EQ(header.aiKeyAlg, static_cast<ALG_ID>(CALG_RC4));
        EXPECT_EQ(wrapping, static_cast<ALG_ID>(CALG_RSA_KEYX));
        // RC4 is a stream cipher, so the enciphered text is exactly as long as the clear text.
        EXPECT_EQ(record.cipherText.size(), length);
        // One enciphered byte equals its clear byte once in 256 keys: only longer texts tell.
        if (length > 8)
            EXPECT_NE(std::string(record.cipherText.begin(), record.cipherText.end()), clear);
    }
    // A fresh session key for every text.
    EXPECT_NE(RecordOf(Protect("same text")).cipherText, RecordOf(Protect("same text")).cipherText);
}

TEST(CryptoApiPath, EmptyTextHasNoRecordAndRestoresEmpty) {
    // Protecting an empty text gives an empty string, not a missing value; restoring an empty
    // string gives no value.
    EXPECT_EQ(ProtectString(CipherPath::CryptoApi, ""), std::string());
    EXPECT_FALSE(RestoreString(CipherPath::CryptoApi, ""));
}

TEST(CryptoApiPath, LongestTextsDoNotFitThePrintableBuffer) {
    // 1022 bytes of text make a record of over 1100 bytes: far more than 1023 Base64 characters.
    char output[kCipherBufferSize];
    // A record of at least 1100 bytes needs at least 367×4 = 1468 Base64 characters, so the writer
    // leaves the buffer as an empty string.
    WriteCipherOutput(ProtectString(CipherPath::CryptoApi, TextOfLength(1022)), output);
    EXPECT_STREQ(output, "");
}

TEST(CryptoApiPath, RoundTrips) {
    // The round trip can only hold where an imported simple key blob decrypts what its original
    // key encrypted.
    if (!ProviderRoundTripsSimpleBlobs()) {
        GTEST_SKIP() << "this provider cannot restore an RC4 key from its own simple key blob";
    }
    for (size_t length : {1u, 31u, 32u, 500u}) {
        const std::string clear = TextOfLength(length);
        EXPECT_EQ(RestoreString(CipherPath::CryptoApi, Protect(clear)), clear) << length;
    }
}

TEST(CryptoApiPath, SameStepsRoundTripWithAProviderThatRestoresItsKeys) {
    // Wine's enhanced provider imports its simple key blobs correctly: this runs every step of
    // protect and restore, record and Base64 included, where the base provider cannot.
    for (size_t length : {0u, 1u, 31u, 32u, 500u}) {
        const std::string clear = TextOfLength(length);
        // The restored text starts as a marker, so a Restore that leaves it untouched cannot pass.
        std::string printable, restored = "unchanged";
        ASSERT_EQ(CCrypto(MS_ENHANCED_PROV_A).Protect(clear, printable), S_OK) << length;
        // Length 0 still returns S_OK but writes an empty printable text, which has nothing to
        // restore.
        if (length == 0) {
            EXPECT_EQ(printable, "");
            continue;
        }
        EXPECT_EQ(CCrypto(MS_ENHANCED_PROV_A).Restore(printable, restored), S_OK) << length;
        EXPECT_EQ(restored, clear) << length;
    }
}

TEST(CryptoApiPath, RestoreRefusesDamagedRecords) {
    const CipherRecord good = RecordOf(Protect("a password"));

    CipherRecord garbledKey = good;
    // Starting after the blob header and algorithm id leaves them valid, so only the wrapped key
    // is garbled; XOR with 0x5A changes every byte it touches.
    for (size_t i = sizeof(BLOBHEADER) + sizeof(ALG_ID); i < garbledKey.keyBlob.size(); ++i) {
        garbledKey.keyBlob[i] ^= 0x5A;
    }
    CipherRecord noKey = good;
    noKey.keyBlob.clear();

    std::vector<uint8_t> wrongVersion = BuildCipherRecord(good);
    // Byte 2 of the built record is overwritten here with 2.
    wrongVersion[2] = 2;
    std::vector<uint8_t> keyTooLong = BuildCipherRecord(good);
    // The low byte at offset 4 is set to the record size minus 8, so the key claims every byte
    // from offset 8 to the end.
    keyTooLong[4] = static_cast<uint8_t>(keyTooLong.size() - 8);
    std::vector<uint8_t> textTooLong = BuildCipherRecord(good);
    // The byte just after the key blob, where the text length begins, claims one byte more than
    // the text holds.
    textTooLong[8 + good.keyBlob.size()] = static_cast<uint8_t>(good.cipherText.size() + 1);

    const struct {
        const char* what;
        std::string printable;
    } cases[] = {
        {"shorter than 9 characters", Printable(good).substr(0, 8)},
        {"wrong version", Base64Encode(wrongVersion.data(), wrongVersion.size())},
        {"key length leaves no room", Base64Encode(keyTooLong.data(), keyTooLong.size())},
        {"cipher text past the record", Base64Encode(textTooLong.data(), textTooLong.size())},
        {"key blob that does not unwrap", Printable(garbledKey)},
        {"no key blob", Printable(noKey)},
        {"not Base64 at all", "not a protected text"},
    };
    // Each damaged input, from the Base64 layer down to the key unwrap, must give no value at all,
    // never a wrong text.
    for (const auto& c : cases) {
        EXPECT_FALSE(RestoreString(CipherPath::CryptoApi, c.printable)) << c.what;
    }
}

}  // namespace
