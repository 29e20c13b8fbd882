// Handing addresses to the browser registered in this test's own registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pellacor_app.h"
#include "common/web_links.h"
#include "framework/handles.h"
#include "tests/app/stand_in_browser.h"

namespace {

std::wstring TempFolder() {
    wchar_t temp[MAX_PATH] = L"";
    ::GetTempPathW(MAX_PATH, temp);
    return temp;
}

// Names of the ".htm" files in `folder`.
std::vector<std::wstring> HtmFiles(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    fw::UniqueFind search(::FindFirstFileW((folder + L"\\*.htm").c_str(), &found));
    if (!search) return names;
    do names.push_back(found.cFileName);
    while (::FindNextFileW(search.get(), &found));
    return names;
}

std::wstring ExecutableStem() {
    wchar_t path[MAX_PATH] = L"";
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name = path;
    name = name.substr(name.find_last_of(L'\\') + 1);
    return name.substr(0, name.find_last_of(L'.'));
}

TEST(OpenUrlInBrowser, TakesTheRoadThatSuitsTheRegisteredBrowser) {
    struct Case {
        const wchar_t* folder;
        bool throughShell;
    } cases[] = {
        // "iexplore" after the first character of the browser's path: the shell opens the address.
        {L"pellacor-iexplore-test", true},
        // Any other browser is started with the address as its argument.
        {L"pellacor-plain-browser", false},
    };
    const std::wstring url = web_links::UpdatesAddress(L"3.1.4.159");
    CPellacorApp app;
    for (const Case& c : cases) {
        testing_support::StandInBrowser browser(c.folder);
        app.OpenUrlInBrowser(url.c_str(), nullptr);
        std::wstring commandLine = browser.TakeCommandLine();
        ASSERT_FALSE(commandLine.empty()) << c.folder << ": the browser was not started";
        EXPECT_EQ(commandLine.find(L"-shell") != std::wstring::npos, c.throughShell) << commandLine;
        EXPECT_NE(commandLine.find(url), std::wstring::npos) << commandLine;
        EXPECT_TRUE(HtmFiles(TempFolder()).empty()) << "a probe file was left behind";
    }
}

// The file the browser is looked up with is the program's own: a file of the user's with the
// name it would naturally have stays as it was.
TEST(OpenUrlInBrowser, LeavesTheUsersOwnFilesAlone) {
    std::wstring folder = TempFolder() + L"pellacor-user-files";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(::SetCurrentDirectoryW(folder.c_str()));
    std::wstring own = folder + L"\\" + ExecutableStem() + L".htm";
    const char content[] = "<p>the user's page</p>";
    {
        fw::UniqueKernelHandle file(
            ::CreateFileW(own.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
        DWORD written = 0;
        ASSERT_TRUE(::WriteFile(file.get(), content, sizeof content, &written, nullptr));
    }

    testing_support::StandInBrowser browser(L"pellacor-plain-browser");
    CPellacorApp app;
    app.OpenUrlInBrowser(web_links::QuestionsAddress(L"1.0").c_str(), nullptr);
    EXPECT_FALSE(browser.TakeCommandLine().empty());

    char read[sizeof content] = "";
    fw::UniqueKernelHandle file(
        ::CreateFileW(own.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file) << "the user's file was deleted";
    DWORD got = 0;
    ::ReadFile(file.get(), read, sizeof read, &got, nullptr);
    file.reset();
    EXPECT_EQ(got, sizeof content);
    EXPECT_STREQ(read, content);
    EXPECT_EQ(HtmFiles(folder).size(), 1u);
    EXPECT_TRUE(HtmFiles(TempFolder()).empty());
}

}  // namespace
