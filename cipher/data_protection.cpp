#include "cipher/data_protection.h"

#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <vector>

#include "cipher/base64.h"

namespace {

// Protected together with its terminating NUL: 37 bytes.
const char kEntropy[] = "C4E1A7D2-3B58-4F90-A6E3-71D0B9F2E845";
const size_t kLineLength = 76;

struct LocalBlob {
    DATA_BLOB blob{};
    LocalBlob() = default;
    LocalBlob(const LocalBlob&) = delete;
    LocalBlob& operator=(const LocalBlob&) = delete;
    ~LocalBlob() {
        if (blob.pbData != nullptr) LocalFree(blob.pbData);
    }
};

DATA_BLOB EntropyBlob() {
    return DATA_BLOB{sizeof kEntropy, reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy))};
}

void ShowLastError() {
    const DWORD error = GetLastError();
    char* text = nullptr;
    FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    char fallback[40];
    if (text == nullptr) std::snprintf(fallback, sizeof fallback, "Error 0x%08lX", error);
    MessageBoxA(nullptr, text != nullptr ? text : fallback, "Vaultine",
                MB_OK | MB_SERVICE_NOTIFICATION);
    if (text != nullptr) LocalFree(text);
}

}  // namespace

std::optional<std::string> ProtectWithDataProtection(const std::string& clear) {
    DATA_BLOB input{static_cast<DWORD>(clear.size() + 1),
                    reinterpret_cast<BYTE*>(const_cast<char*>(clear.c_str()))};
    DATA_BLOB entropy = EntropyBlob();
    LocalBlob output;
    if (!CryptProtectData(&input, L"", &entropy, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, &output.blob)) {
        ShowLastError();
        return std::nullopt;
    }
    return Base64Encode(output.blob.pbData, output.blob.cbData, kLineLength);
}

std::optional<std::string> RestoreWithDataProtection(const std::string& printable) {
    std::vector<uint8_t> protectedBytes = Base64Decode(printable);
    DATA_BLOB input{static_cast<DWORD>(protectedBytes.size()), protectedBytes.data()};
    DATA_BLOB entropy = EntropyBlob();
    LocalBlob output;
    if (!CryptUnprotectData(&input, nullptr, &entropy, nullptr, nullptr, 0, &output.blob)) {
        ShowLastError();
        return std::nullopt;
    }
    // The block carries its own NUL; a block without one is taken whole.
    const char* bytes = reinterpret_cast<const char*>(output.blob.pbData);
    size_t length = 0;
    while (length < output.blob.cbData && bytes[length] != '\0') ++length;
    return std::string(bytes, length);
}
