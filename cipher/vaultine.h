#pragma once

#include <windows.h>

// Exports of Vaultine.dll: narrow strings in the ANSI code page, output buffers of 1024 bytes.
// Both always return 1; after a failure, or for a text that does not fit, the output is empty.
extern "C" {
int WINAPI EncryptStringEx(const char* clear, char* output);
int WINAPI DecryptStringEx(const char* protectedText, char* output);
}

// What callers that load the library at run time look up by name.
using VaultineExport = int(WINAPI*)(const char*, char*);
