// The administrators' tool, run as its own process: what it stores must be what Pellacor can
// decipher with the library.
#include "cipher/vaultine.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/processes.h"

namespace {

DWORD RunTool(const std::wstring& arguments) {
    testing_support::Process tool =
        testing_support::Start(testing_support::ProgramPath(L"vaultine-tool.exe"), arguments);
    // ~0u stands for a tool that never started; no assertion here expects that value.
    if (!tool.handle) return ~0u;
    long code = testing_support::WaitForExit(tool, 30000);
    // On -1000 the tool is terminated, so a hung tool cannot outlive the test, and the run counts
    // as failed.
    if (code == -1000) {
        ::TerminateProcess(tool.handle.get(), 1);
        return ~0u;
    }
    return static_cast<DWORD>(code);
}

std::string ReadSetting(const wchar_t* name) {
    wchar_t value[1024] = {};
    // One wchar_t is kept back so the value always ends in a zero, which the loop below relies on.
    DWORD size = sizeof value - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, L"SOFTWARE\\Vantrel\\Orlenta\\Settings", name,
                     RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return "(missing)";
    }
    std::string narrow;
    // Each wide character is narrowed by plain truncation, which is exact only for code points
    // below 256.
    for (const wchar_t* c = value; *c != 0; ++c) narrow += static_cast<char>(*c);
    return narrow;
}

TEST(VaultineTool, StoresBothSilentPasswordValuesEnciphered) {
    ASSERT_EQ(RunTool(L"store \"pass word\""), 0u);
    testing_support::LoadedLibrary library(L"Vaultine.dll");
    auto decrypt = library.Export<VaultineExport>("DecryptStringEx");
    ASSERT_NE(decrypt, nullptr);
    for (const wchar_t* name : {L"SilentPassword", L"SilentPasswordConfirm"}) {
        const std::string stored = ReadSetting(name);
        // Neither word of the password may appear in the stored value.
        EXPECT_EQ(stored.find("pass"), std::string::npos) << "stored in clear";
        char clear[1024] = {};
        decrypt(stored.c_str(), clear);
        EXPECT_STREQ(clear, "pass word");
    }
}

TEST(VaultineTool, RefusesUnknownCommands) {
    // An unknown command and an empty command line must both end with exit code 2.
    EXPECT_EQ(RunTool(L"scramble x"), 2u);
    EXPECT_EQ(RunTool(L""), 2u);
}

}  // namespace
