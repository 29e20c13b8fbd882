#pragma once

#include <windows.h>

// Exports of Uncoil.dll, called by the product's uninstaller. The three arguments are ignored.
extern "C" {
int WINAPI UninstInitialize(DWORD, DWORD, DWORD);
int WINAPI UninstUnInitialize(DWORD, DWORD, DWORD);
}

using UncoilExport = int(WINAPI*)(DWORD, DWORD, DWORD);

// The one printer and driver name of the product.
constexpr const char* kPrinterName = "Pellacor Image Driver";
// The class Pellacor registers for its hidden main window.
constexpr const char* kPellacorClassName = "PellacorClassName";
