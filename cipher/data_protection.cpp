#include "cipher/data_protection.h"

#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <vector>

#include "cipher/base64.h"
#include "cipher/protected_record.h"
#include "framework/handles.h"

namespace {

// Protected together with its terminating NUL: 37 bytes.
const char kEntropy[] = "C4E1A7D2-3B58-4F90-A6E3-71D0B9F2E845";
const size_t kLineLength = 76;

DATA_BLOB EntropyBlob() {
    return DATA_BLOB{sizeof kEntropy, reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy))};
}

void ShowLastError() {
    const DWORD error = GetLastError();
    char* text = nullptr;
    FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    const fw::UniqueLocalMemory owner(text);
    char fallback[40];
    if (text == nullptr) std::snprintf(fallback, sizeof fallback, "Error 0x%08lX", error);
    MessageBoxA(nullptr, text != nullptr ? text : fallback, "Vaultine",
                MB_OK | MB_SERVICE_NOTIFICATION);
}

}  // namespace

std::optional<std::string> ProtectWithDataProtection(const std::string& clear) {
    DATA_BLOB input{static_cast<DWORD>(clear.size() + 1),
                    reinterpret_cast<BYTE*>(const_cast<char*>(clear.c_str()))};
    DATA_BLOB entropy = EntropyBlob();
    DATA_BLOB output{};
    if (!CryptProtectData(&input, L"", &entropy, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, &output)) {
        ShowLastError();
        return std::nullopt;
    }
    const fw::UniqueLocalMemory owner(output.pbData);
    return Base64Encode(output.pbData, output.cbData, kLineLength);
}

std::optional<std::string> RestoreWithDataProtection(const std::string& printable) {
    std::vector<uint8_t> protectedBytes = Base64Decode(printable);
    // Wine's service reads past a record whose lengths claim more than it holds, and faults:
    // such a record is refused here with the error the service gives any record it cannot use.
    if (!IsProtectedRecord(protectedBytes.data(), protectedBytes.size())) {
        SetLastError(ERROR_INVALID_DATA);
        ShowLastError();
        return std::nullopt;
    }
    DATA_BLOB input{static_cast<DWORD>(protectedBytes.size()), protectedBytes.data()};
    DATA_BLOB entropy = EntropyBlob();
    DATA_BLOB output{};
    if (!CryptUnprotectData(&input, nullptr, &entropy, nullptr, nullptr, 0, &output)) {
        ShowLastError();
        return std::nullopt;
    }
    const fw::UniqueLocalMemory owner(output.pbData);
    // The block carries its own NUL; a block without one is taken whole.
    const char* bytes = reinterpret_cast<const char*>(output.pbData);
    size_t length = 0;
    while (length < output.cbData && bytes[length] != '\0') ++length;
    return std::string(bytes, length);
}
