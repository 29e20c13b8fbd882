// Enciphers a password with Vaultine.dll (loaded from this program's own folder, as Pellacor
// loads it) for administrators who set the silent-mode password.
//
//   vaultine-tool encrypt [TEXT]    prints the protected form
//   vaultine-tool decrypt [TEXT]    prints the clear text
//   vaultine-tool store [PASSWORD]  writes "SilentPassword" and "SilentPasswordConfirm"
//
// Without TEXT the text is read from standard input, so that a password need not appear on a
// command line. Exit codes: 0 done, 1 no protected form, 2 usage, 3 library or registry.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "common/settings.h"
#include "framework/handles.h"

namespace {

using CipherExport = int(WINAPI*)(const char*, char*);

const size_t kBufferSize = 1024;

std::wstring LibraryPath() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length < MAX_PATH ? length : 0);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return folder + L"Vaultine.dll";
}

std::string ReadInput(int argc, char** argv, bool oneLine) {
    if (argc > 2) return argv[2];
    std::string text(std::istreambuf_iterator<char>(std::cin), {});
    if (oneLine) text = text.substr(0, text.find_first_of("\r\n"));
    return text;
}

bool StoreValue(HKEY key, const wchar_t* name, const std::string& value) {
    // The protected form is Base64: plain ASCII, the same in every code page.
    const std::wstring wide(value.begin(), value.end());
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                          static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

int Usage() {
    std::fputs("usage: vaultine-tool encrypt|decrypt|store [TEXT]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) return Usage();
    const std::string command = argv[1];
    const bool restore = command == "decrypt";
    if (!restore && command != "encrypt" && command != "store") return Usage();

    fw::UniqueModule library(LoadLibraryW(LibraryPath().c_str()));
    auto cipher = library.get() == nullptr
                      ? nullptr
                      : reinterpret_cast<CipherExport>(reinterpret_cast<void*>(GetProcAddress(
                            library.get(), restore ? "DecryptStringEx" : "EncryptStringEx")));
    if (cipher == nullptr) {
        std::fputs("vaultine-tool: cannot load Vaultine.dll beside this program\n", stderr);
        return 3;
    }

    const std::string input = ReadInput(argc, argv, !restore);
    if (input.size() >= kBufferSize) {
        std::fputs("vaultine-tool: the text must be shorter than 1024 bytes\n", stderr);
        return 1;
    }
    char output[kBufferSize] = {};
    cipher(input.c_str(), output);
    const std::string result = output;
    // A protected form is never empty; a clear text may be, so decrypt cannot tell a failure.
    if (result.empty() && !restore) {
        std::fputs("vaultine-tool: the cipher gave no text\n", stderr);
        return 1;
    }
    if (command != "store") {
        std::printf("%s\n", result.c_str());
        return 0;
    }

    fw::UniqueRegKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, settings::kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        key.put(), nullptr) != ERROR_SUCCESS ||
        !StoreValue(key.get(), settings::kSilentPassword.name, result) ||
        !StoreValue(key.get(), settings::kSilentPasswordConfirm.name, result)) {
        std::fputs("vaultine-tool: cannot write the settings key\n", stderr);
        return 3;
    }
    return 0;
}
