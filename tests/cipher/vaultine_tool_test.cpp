// The administrators' tool, run as its own process: what it stores must be what Pellacor can
// decipher with the library.
#include "cipher/vaultine.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/processes.h"

namespace {

DWORD RunTool(const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + testing_support::ProgramPath(L"vaultine-tool.exe") + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return ~0u;
    }
    DWORD code = ~0u;
    if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

std::string ReadSetting(const wchar_t* name) {
    wchar_t value[1024] = {};
    DWORD size = sizeof value - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, L"SOFTWARE\\Vantrel\\Orlenta\\Settings", name,
                     RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return "(missing)";
    }
    std::string narrow;
    for (const wchar_t* c = value; *c != 0; ++c) narrow += static_cast<char>(*c);
    return narrow;
}

TEST(VaultineTool, StoresBothSilentPasswordValuesEnciphered) {
    ASSERT_EQ(RunTool(L"store \"pass word\""), 0u);
    HMODULE library = LoadLibraryW(testing_support::ProgramPath(L"Vaultine.dll").c_str());
    ASSERT_NE(library, nullptr);
    auto decrypt = reinterpret_cast<VaultineExport>(
        reinterpret_cast<void*>(GetProcAddress(library, "DecryptStringEx")));
    ASSERT_NE(decrypt, nullptr);
    for (const wchar_t* name : {L"SilentPassword", L"SilentPasswordConfirm"}) {
        const std::string stored = ReadSetting(name);
        EXPECT_EQ(stored.find("pass"), std::string::npos) << "stored in clear";
        char clear[1024] = {};
        decrypt(stored.c_str(), clear);
        EXPECT_STREQ(clear, "pass word");
    }
    FreeLibrary(library);
}

TEST(VaultineTool, RefusesUnknownCommands) {
    EXPECT_EQ(RunTool(L"scramble x"), 2u);
    EXPECT_EQ(RunTool(L""), 2u);
}

}  // namespace
