// Reading version resources from real files: the program's own, and fixtures that lack a
// translation table, carry a foreign signature, or sit at a path too long for a short form.
#include "common/module_version.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/app/test_support.h"
#include "version.h"

namespace {

std::wstring Widen(const char* text) {
    return std::wstring(text, text + std::strlen(text));
}

std::wstring TempPath(const wchar_t* name) {
    wchar_t temp[MAX_PATH] = L"";
    ::GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + name;
}

std::vector<char> ReadAll(const std::wstring& path) {
    std::vector<char> bytes;
    fw::UniqueKernelHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
    if (!file) return bytes;
    bytes.resize(::GetFileSize(file.get(), nullptr));
    DWORD read = 0;
    ::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    bytes.resize(read);
    return bytes;
}

bool WriteAll(const std::wstring& path, const std::vector<char>& bytes) {
    fw::UniqueKernelHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file &&
           ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) &&
           written == bytes.size();
}

// A copy of the fixture whose fixed record's signature (the first after the resource's key)
// is changed by one bit.
std::wstring FixtureWithForeignSignature() {
    std::vector<char> bytes = ReadAll(testing_support::ProgramPath(L"version_fixture.exe"));
    const wchar_t key[] = L"VS_VERSION_INFO";
    auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const char*>(key),
                          reinterpret_cast<const char*>(key) + sizeof key);
    const unsigned char signature[] = {0xBD, 0x04, 0xEF, 0xFE};
    at = std::search(at, bytes.end(), signature, signature + 4,
                     [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
    if (at == bytes.end()) return L"";
    *at ^= 1;
    std::wstring path = TempPath(L"version_fixture_foreign_signature.exe");
    return WriteAll(path, bytes) ? path : L"";
}

// From the program's file and from its resources in memory, the same.
TEST(ModuleVersion, ReadsTheProgramsOwnVersion) {
    for (bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "from the file" : "from memory");
        CModuleVersion version;
        ASSERT_TRUE(fromFile ? version.ReadVersionInfo(CModuleVersion::OwnModulePath().c_str())
                             : version.ReadOwnVersionInfo());
        EXPECT_EQ(version.dwSignature, 0xFEEF04BDu);
        std::wstring product = Widen(PELLACOR_VERSION_TEXT);
        EXPECT_EQ(version.GetStringValue(L"ProductVersion"), product);
        // The fixed record was copied, not just the strings found.
        std::wstring fixed = std::to_wstring(HIWORD(version.dwProductVersionMS)) + L"." +
                             std::to_wstring(LOWORD(version.dwProductVersionMS)) + L"." +
                             std::to_wstring(HIWORD(version.dwProductVersionLS));
        EXPECT_EQ(fixed, product);
        EXPECT_EQ(version.translation.language, 0x0409);
        EXPECT_EQ(version.translation.charset, 1252);
        EXPECT_EQ(version.GetStringValue(L"NoSuchValue"), L"");
    }
}

TEST(ModuleVersion, WithoutTranslationTableTakesTheLatin1Block) {
    CModuleVersion version;
    ASSERT_TRUE(
        version.ReadVersionInfo(testing_support::ProgramPath(L"version_fixture.exe").c_str()));
    EXPECT_EQ(version.translation.charset, 1252);
    EXPECT_EQ(version.GetStringValue(L"ProductVersion"), L"7.6.5.4");
}

TEST(ModuleVersion, ForeignSignatureFailsButStringsStayReadable) {
    std::wstring path = FixtureWithForeignSignature();
    ASSERT_FALSE(path.empty());
    CModuleVersion version;
    EXPECT_FALSE(version.ReadVersionInfo(path.c_str()));
    EXPECT_EQ(version.GetStringValue(L"ProductVersion"), L"7.6.5.4");
    ::DeleteFileW(path.c_str());
}

TEST(ModuleVersion, UnreadableSourcesFailWithoutStrings) {
    std::wstring noResource = TempPath(L"no_version_resource.txt");
    ASSERT_TRUE(WriteAll(noResource, {'t', 'e', 'x', 't'}));
    std::wstring missing = TempPath(L"no_such_file.exe");
    struct Case {
        const char* name;
        const wchar_t* path;
    } cases[] = {
        {"null path", nullptr},
        {"missing file", missing.c_str()},
        {"file without version resource", noResource.c_str()},
    };
    for (const Case& c : cases) {
        CModuleVersion version;
        version.ReadVersionInfo(CModuleVersion::OwnModulePath().c_str());  // earlier contents
        EXPECT_FALSE(version.ReadVersionInfo(c.path)) << c.name;
        EXPECT_EQ(version.GetStringValue(L"ProductVersion"), L"") << c.name;
        EXPECT_EQ(version.dwSignature, 0u) << c.name;
    }
    ::DeleteFileW(noResource.c_str());
}

// A program installed so deep that even the short form of its path is beyond the usual limit
// still finds its version. (Wine starts no program from there, so a copy of the fixture is read.)
TEST(ModuleVersion, PathWhoseShortFormIsTooLongIsReadAsItIs) {
    std::wstring folder = TempPath(L"");
    for (int depth = 0; depth < 32; ++depth) {
        folder += L"a-rather-long-folder-name\\";
        ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr) ||
                    ::GetLastError() == ERROR_ALREADY_EXISTS);
    }
    std::wstring path = folder + L"version_fixture.exe";
    ASSERT_TRUE(::CopyFileW(testing_support::ProgramPath(L"version_fixture.exe").c_str(),
                            (L"\\\\?\\" + path).c_str(), FALSE));
    wchar_t shortPath[MAX_PATH] = L"";
    DWORD shortLength = ::GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
    ASSERT_TRUE(shortLength == 0 || shortLength >= MAX_PATH) << "the short form fits after all";

    CModuleVersion version;
    EXPECT_TRUE(version.ReadVersionInfo(path.c_str()));
    EXPECT_EQ(version.GetStringValue(L"ProductVersion"), L"7.6.5.4");
}

}  // namespace
