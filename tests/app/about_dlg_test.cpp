// The About box run modally the way the destination dialog runs it: no parent given, so its
// owner is the main window's last active pop-up.
#include "pdf/about_dlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "app/pellacor_app.h"
#include "common/web_links.h"
#include "res/resource.h"
#include "tests/app/stand_in_browser.h"
#include "version.h"

namespace {

std::wstring Widen(const char* text) {
    return std::wstring(text, text + std::strlen(text));
}

std::wstring TextOf(HWND window) {
    wchar_t text[512] = L"";
    ::GetWindowTextW(window, text, 512);
    return text;
}

HWND WaitForAboutBox() {
    DWORD start = ::GetTickCount();
    do {
        HWND box = ::FindWindowW(L"#32770", L"About Vantrel PDF Driver");
        if (box != nullptr && ::IsWindowVisible(box)) return box;
        ::Sleep(20);
    } while (::GetTickCount() - start < 10000);
    return nullptr;
}

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        // Stands in for the destination dialog, which keeps itself top-most.
        ASSERT_TRUE(owner_.CreateEx(WS_EX_TOPMOST, L"Static", L"destination", WS_POPUP | WS_VISIBLE,
                                    0, 0, 200, 100, nullptr, nullptr));
        ASSERT_TRUE(::GetWindowLongW(owner_.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
        app_.m_pMainWnd = &owner_;
    }
    void TearDown() override {
        app_.m_pMainWnd = nullptr;
        owner_.DestroyWindow();
    }

    // Runs the box; `drive` is called on another thread with the box once it shows.
    INT_PTR Run(std::function<void(HWND box)> drive) {
        std::thread driver([&] {
            HWND box = WaitForAboutBox();
            if (box == nullptr) {
                // Not seen in time (a slow start, or not visible): never leave DoModal waiting.
                ADD_FAILURE() << "the About box did not show";
                for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 30000;
                     ::Sleep(50)) {
                    if (HWND late = ::FindWindowW(L"#32770", L"About Vantrel PDF Driver")) {
                        ::PostMessageW(late, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                        return;
                    }
                }
                return;
            }
            seenOwner_ = ::GetWindow(box, GW_OWNER);
            seenVersionLine_ = TextOf(::GetDlgItem(box, IDC_ABOUT_VERSION));
            drive(box);
            // A box that does not close would hang the test: report it and close it plainly.
            DWORD start = ::GetTickCount();
            while (::IsWindow(box) && ::GetTickCount() - start < 5000) ::Sleep(20);
            if (::IsWindow(box)) {
                ADD_FAILURE() << "the About box stayed open";
                ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            }
        });
        CAboutDlg dialog;
        INT_PTR result = dialog.DoModal();
        driver.join();
        return result;
    }

    bool OwnerIsTopMost() const {
        return (::GetWindowLongW(owner_.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    }

    CPellacorApp app_;
    CWnd owner_;
    HWND seenOwner_ = nullptr;
    std::wstring seenVersionLine_;
};

TEST_F(AboutBox, ShowsTheTemplateAndTheProductVersion) {
    struct Control {
        int id;
        const wchar_t* text;
        RECT units;  // left, top, width, height
    } controls[] = {
        {IDC_ABOUT_VERSION, nullptr, {40, 10, 176, 8}},
        {IDC_CHECK_FOR_UPDATES, L"&Check for Updates...", {9, 58, 107, 13}},
        {IDC_QUESTIONS, L"&Frequently Asked Questions...", {124, 58, 107, 13}},
    };
    RECT client{}, expectedClient{0, 0, 239, 82};
    std::vector<std::pair<RECT, RECT>> rectangles;  // seen, expected in pixels
    bool hasOkOrCancel = true;
    LONG versionStyle = 0;
    POINT iconAt{-1, -1}, expectedIconAt{};
    bool iconLoaded = false;
    Run([&](HWND box) {
        ::GetClientRect(box, &client);
        ::MapDialogRect(box, &expectedClient);
        for (const Control& c : controls) {
            HWND control = ::GetDlgItem(box, c.id);
            RECT seen{};
            ::GetWindowRect(control, &seen);
            ::MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&seen), 2);
            RECT expected{c.units.left, c.units.top, c.units.left + c.units.right,
                          c.units.top + c.units.bottom};
            ::MapDialogRect(box, &expected);
            rectangles.emplace_back(seen, expected);
            if (c.text != nullptr) {
                EXPECT_EQ(TextOf(control), c.text);
            }
        }
        // The program's icon, placed at its corner (an icon control sizes itself to the icon).
        for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
            RECT seen{}, expected{11, 17, 11, 17};
            ::GetWindowRect(child, &seen);
            ::MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&seen), 2);
            ::MapDialogRect(box, &expected);
            iconAt = {seen.left, seen.top};
            expectedIconAt = {expected.left, expected.top};
            iconLoaded = ::SendMessageW(child, STM_GETICON, 0, 0) != 0;
        }
        versionStyle = ::GetWindowLongW(::GetDlgItem(box, IDC_ABOUT_VERSION), GWL_STYLE);
        hasOkOrCancel =
            ::GetDlgItem(box, IDOK) != nullptr || ::GetDlgItem(box, IDCANCEL) != nullptr;
        ::PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    });

    EXPECT_EQ(seenOwner_, owner_.m_hWnd);
    EXPECT_EQ(seenVersionLine_, L"Imagrel Printer Version " + Widen(PELLACOR_VERSION_TEXT));
    EXPECT_TRUE(versionStyle & SS_NOPREFIX);
    EXPECT_FALSE(hasOkOrCancel);
    EXPECT_TRUE(iconLoaded);
    EXPECT_EQ(iconAt.x, expectedIconAt.x);
    EXPECT_EQ(iconAt.y, expectedIconAt.y);
    EXPECT_EQ(client.right, expectedClient.right);
    EXPECT_EQ(client.bottom, expectedClient.bottom);
    for (const auto& [seen, expected] : rectangles) {
        EXPECT_EQ(seen.left, expected.left);
        EXPECT_EQ(seen.top, expected.top);
        EXPECT_EQ(seen.right, expected.right);
        EXPECT_EQ(seen.bottom, expected.bottom);
    }
}

// Neither way to close the box leaves the top-most band or starts a browser.
TEST_F(AboutBox, ClosesThroughTheCloseBoxAndEscape) {
    testing_support::StandInBrowser browser(L"pellacor-plain-browser");
    struct Case {
        const char* name;
        void (*close)(HWND box);
    } cases[] = {
        {"close box", [](HWND box) { ::PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Escape",
         [](HWND box) {
             ::PostMessageW(::GetDlgItem(box, IDC_CHECK_FOR_UPDATES), WM_KEYDOWN, VK_ESCAPE, 0);
         }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.close), IDCANCEL) << c.name;
        EXPECT_TRUE(OwnerIsTopMost()) << c.name;
        // The box has returned: a browser it started would be there now.
        EXPECT_FALSE(browser.Started()) << c.name;
    }
}

TEST_F(AboutBox, WebLinkOpensThePageWithTheVersionAndCloses) {
    testing_support::StandInBrowser browser(L"pellacor-plain-browser");
    const std::wstring version = Widen(PELLACOR_VERSION_TEXT);
    struct Case {
        int button;
        std::wstring address;
    } cases[] = {
        {IDC_CHECK_FOR_UPDATES,
         L"https://pellacor.example.org/ProductUpdates.aspx?ProductID=10&Version=" + version},
        {IDC_QUESTIONS, L"https://pellacor.example.org/FAQs.aspx?ProductID=10&Version=" + version},
    };
    for (const Case& c : cases) {
        ::SetWindowPos(owner_.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
        INT_PTR result =
            Run([&](HWND box) { ::PostMessageW(::GetDlgItem(box, c.button), BM_CLICK, 0, 0); });
        EXPECT_EQ(result, IDOK) << c.button;
        EXPECT_FALSE(OwnerIsTopMost()) << c.button;
        // Started, though on a busy machine it may not have written its command line yet.
        std::wstring commandLine = browser.TakeCommandLine();
        EXPECT_FALSE(commandLine.empty()) << c.button;
        // The address is the browser's argument, as it is, at the end of its command line.
        ASSERT_GE(commandLine.size(), c.address.size()) << commandLine;
        EXPECT_EQ(commandLine.substr(commandLine.size() - c.address.size()), c.address);
    }
}

}  // namespace
