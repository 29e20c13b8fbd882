// The destination dialog's window: template and strings, the state it starts in from the
// registry, the stored passwords through the real Vaultine.dll, the rules of its controls, and
// the ways it ends.
#include "pdf/pellacor_dlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/handles.h"
#include "framework/message_box.h"
#include "res/resource.h"
#include "tests/pdf_dialog/dialog_fixture.h"
#include "tests/support/gdi_objects.h"
#include "tests/support/message_box_answerer.h"
#include "tests/support/processes.h"

namespace dialog_test {
namespace {

// Opens the dialog hidden and checks each control by its id against its window class, WS_VISIBLE
// bit, enabled state and WS_TABSTOP bit. It then checks the fixed texts, the caption, the extended
// styles, the icon, the placement and the system menu.
TEST_F(DestinationDialog, TemplateHoldsEveryControlInOrderWithItsState) {
    Open();
    // The picture buttons report this class name through GetClassNameW, so a picture button
    // created under any other window class fails its row below.
    const wchar_t* const kPicture = CPictureButton::kClassName;
    const struct {
        int id;
        const wchar_t* className;
        // `visible` is read from the WS_VISIBLE style bit, `enabled` from IsWindowEnabled and
        // `tabStop` from the WS_TABSTOP style bit. The rows are looked up by id, so their order
        // here does not affect the loop.
        bool visible, enabled, tabStop;
    } expected[] = {
        {1019, L"Static", true, true, false},
        {1011, L"Edit", true, true, true},
        {1014, L"Button", true, true, false},
        {1015, L"Button", true, true, true},
        {1022, L"Button", true, true, true},
        {1012, L"Edit", true, true, true},
        {1013, L"Edit", true, false, true},
        {1017, L"Button", true, false, true},
        {1020, L"Button", true, false, false},
        {1034, L"Button", true, false, false},
        {1003, kPicture, true, true, true},
        {1, kPicture, true, true, true},
        {2, kPicture, true, true, true},
        {1030, kPicture, true, true, true},
        {1029, kPicture, true, true, true},
        {1004, L"Static", false, true, false},
        {1006, L"SysAnimate32", false, true, false},
        {1007, L"Static", false, true, false},
        {1021, L"Button", true, true, true},
        {1032, L"Button", true, true, true},
        {1033, L"Button", true, true, false},
        {1008, L"Static", false, true, false},
    };
    // The selected radio button of each group is its tab stop (the platform moves the style).
    // The order of the controls is the order Tab follows (see KeyboardReachesEveryControl).
    int children = 0;
    // Walks the direct children from GW_CHILD along GW_HWNDNEXT, so an extra control fails the
    // count even when every listed id is found.
    for (HWND c = ::GetWindow(hwnd(), GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT))
        ++children;
    // The element count of `expected`, which is 22 rows here, must equal the number of children.
    EXPECT_EQ(children, static_cast<int>(sizeof expected / sizeof expected[0]));
    for (const auto& e : expected) {
        HWND child = ::GetDlgItem(hwnd(), e.id);
        // ASSERT rather than EXPECT, because the lines after it would call GetClassNameW and
        // GetWindowLongW on a null handle.
        ASSERT_NE(child, nullptr) << "missing " << e.id;
        wchar_t className[64] = L"";
        ::GetClassNameW(child, className, 64);
        EXPECT_EQ(std::wstring(className), e.className) << e.id;
        // The style bit is tested rather than IsWindowVisible, because the dialog itself is still
        // hidden. IsWindowVisible looks at the parents too, so it would report false for every
        // child.
        LONG style = ::GetWindowLongW(child, GWL_STYLE);
        EXPECT_EQ((style & WS_VISIBLE) != 0, e.visible) << e.id;
        // 1021 is enabled because the fresh settings choose file mode.
        EXPECT_EQ(::IsWindowEnabled(child) != FALSE, e.enabled) << e.id;
        // Per the note above the loop, the tab stop sits on the checked radio: 1015 and 1032 carry
        // it, while 1014 and 1033 do not.
        EXPECT_EQ((style & WS_TABSTOP) != 0, e.tabStop) << e.id;
    }

    // Matches string 108, "Imaging page %d", with the %d filled in by 1.
    EXPECT_EQ(TextOf(hwnd(), 1007), L"Imaging page 1");
    // rfind with position 0 can only match at the start, so the result is 0 exactly when the text
    // begins with "v.".
    EXPECT_EQ(TextOf(hwnd(), 1008).rfind(L"v.", 0), 0u);
    EXPECT_GT(TextOf(hwnd(), 1008).size(), 2u) << "the program's version follows";
    EXPECT_EQ(TextOf(hwnd(), 1), L"&Create");
    EXPECT_EQ(TextOf(hwnd(), 1003), L"&Browse...");
    // GetWindowText is read through the dialog object, and the caption is compared exactly.
    EXPECT_EQ(dialog_->GetWindowText(), L"Select PDF file destination:");
    // Open leaves the dialog hidden, which is why later tests call ShowWindow wherever focus or
    // minimising matters.
    EXPECT_FALSE(::IsWindowVisible(hwnd()));
    LONG exStyle = ::GetWindowLongW(hwnd(), GWL_EXSTYLE);
    // Each flag is masked out of the extended style, and any nonzero result passes.
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(exStyle & WS_EX_APPWINDOW);
    // WM_GETICON for the big icon and WM_QUERYDRAGICON must both hand back the same handle that
    // the dialog object holds.
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(hwnd(), WM_GETICON, ICON_BIG, 0)),
              dialog_->icon());
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(hwnd(), WM_QUERYDRAGICON, 0, 0)),
              dialog_->icon());

    // Centred in the work area.
    RECT work{}, window{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    ::GetWindowRect(hwnd(), &window);
    // Integer midpoints can differ by rounding, hence the tolerance of 1. For example, a work area
    // of 0..1366 has midpoint 683, and a window at 383..984 also has (383+984)/2 = 683.
    EXPECT_NEAR((window.left + window.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((window.top + window.bottom) / 2, (work.top + work.bottom) / 2, 1);

    // FALSE returns the window's own copy of the system menu, the one the dialog added its About
    // item to.
    HMENU menu = ::GetSystemMenu(hwnd(), FALSE);
    int items = ::GetMenuItemCount(menu);
    wchar_t text[128] = L"";
    ::GetMenuStringW(menu, 16, text, 128, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"&About Imagrel Printer...");
    // Position items-1 is the last entry, so the About command with id 16 must be appended at the
    // end of the menu.
    EXPECT_EQ(::GetMenuItemID(menu, items - 1), 16u);
}

// Loads each id from the program's string table and compares the exact text, so doubled blanks and
// the doubled ampersand in 117 count. A static control shows that doubled ampersand as one
// ampersand.
TEST(DestinationStrings, TextsAreTheProgramsOwn) {
    const struct {
        UINT id;
        const wchar_t* text;
    } strings[] = {
        {101, L"&About Imagrel Printer..."},
        {108, L"Imaging page %d"},
        {109, L"Sending to EMail..."},
        {111,
         L"Windows Messaging is not present.  Please enable Windows Messaging or  install a "
         L"compatible EMail client like Outlook or Outlook Express or Netscape Messenger."},
        {113, L"Encrypting File..."},
        {114, L"Choose the location where the PDF will be stored."},
        {115, L"Send a PDF file as an email attachment."},
        {116, L"Save the PDF to a file on your computer."},
        {117, L"Override the default printer setting.  Remember, B&&W is faster for email."},
        {118, L"Enter the email attachment name or local filename."},
        {119, L"Encrypt the file for Adobe Acrobat version 3.x and higher."},
        {120, L"Encrypt the file for Adobe Acrobat version 5.x and higher."},
        {121, L"Enter a password that will be required to open the PDF."},
        {122, L"Confirm the password you entered is correct."},
        {123, L"Create the file or send it as email."},
        {124, L"Cancel the print and close the window."},
        {125, L"Updates, FAQs and program version information."},
        {126, L"Append this output to an existing PDF file."},
        {128, L"Quality (300dpi) is better for printing but much larger file size."},
        {129, L"Quaility (75dpi) is good for viewing when sending via email."},
    };
    // Each mismatch is reported together with its string id.
    for (const auto& s : strings) EXPECT_EQ(fw::LoadResString(s.id), s.text) << s.id;
}

// For each case, clears the stored settings, writes only the values the case gives, opens the
// dialog, and checks the three radio groups, the two check boxes, the getters and the file name
// box against the expected columns.
TEST_F(DestinationDialog, StartsFromTheRegistry) {
    // A single space: the file name shown when a silent open finds no stored path, as in "silent
    // ignores the last choices" and "silent 40".
    const std::wstring blank = L" ";
    const struct {
        const char* name;
        bool silent;
        // Passed to Open. Where no SilentPrintInColor value is written, 1 leaves colour unticked
        // and 2 ticks it ("fresh interactive" against "stored e-mail").
        int colorMode;
        // An empty optional means the registry number is not written at all, so the dialog starts
        // from its defaults: 1015, 1032 and 1017 in "fresh interactive".
        std::optional<DWORD> outputMode, resolution, encryptMode;
        // A null pointer means that text value is not written.
        const wchar_t *level, *color, *append, *path;
        // Expected:
        int mode;  // 0: neither mode button
        // An encryption of 0 means none of the strength buttons is checked, as happens when the
        // stored mode is 5.
        int res, encryption;
        bool colorTicked, appendTicked;
        // Expected both in box 1011 and from fileName().
        std::wstring fileName;
    } cases[] = {
        {"fresh interactive",
         false,
         2,
         {},
         {},
         {},
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         1015,
         1032,
         1017,
         true,
         false,
         L"Test Description"},
        {"stored e-mail, 75 dpi, 128-bit", false, 1, 1014, 1033, 1020, nullptr, nullptr, nullptr,
         nullptr, 1014, 1033, 1020, false, false, L"Test Description"},
        {"stored mode of neither button", false, 2, 7, 1032, 1017, nullptr, nullptr, nullptr,
         nullptr, 0, 1032, 1017, true, false, L"Test Description"},
        {"encryption mode taken as stored", false, 2, 1015, 1032, 5, nullptr, nullptr, nullptr,
         nullptr, 1015, 1032, 0, true, false, L"Test Description"},
        {"silent ignores the last choices", true, 1, 1014, 1033, 1020, nullptr, nullptr, nullptr,
         nullptr, 1015, 1032, 1017, false, false, blank},
        {"silent 128",
         true,
         1,
         {},
         {},
         {},
         L"128",
         L"Yes",
         L"Yes",
         L"C:\\out\\a.pdf",
         1015,
         1032,
         1020,
         true,
         true,
         L"C:\\out\\a.pdf"},
        {"silent 128 with a blank",
         true,
         2,
         {},
         {},
         {},
         L"128 ",
         L"yes",
         L"Yes ",
         L"x",
         1015,
         1032,
         1017,
         true,
         false,
         L"x"},
        {"silent 40",
         true,
         1,
         {},
         {},
         {},
         L"40",
         L"No",
         L"No",
         nullptr,
         1015,
         1032,
         1017,
         false,
         false,
         blank},
    };
    // Each case opens a fresh dialog, so no case sees the controls left by the previous one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, values written for an earlier case would still be read by the next open.
        ClearSettings();
        // A stored 7 matches neither mode id, so neither 1014 nor 1015 ends up checked, and Browse
        // and Append stay disabled.
        if (c.outputMode) SetNumber(L"LastOutputMode", *c.outputMode);
        if (c.resolution) SetNumber(L"LastOutputRes", *c.resolution);
        // The value names must match the ones the dialog reads character for character, or the
        // case runs as if nothing had been stored.
        if (c.encryptMode) SetNumber(L"LastEncrypttMode", *c.encryptMode);
        // Silent values only matter on a silent open. "silent 128 with a blank" shows that "128 "
        // leaves 1017 checked, and "Yes " leaves Append unticked.
        if (c.level) SetText(L"SilentEncryptionLevel", c.level);
        if (c.color) SetText(L"SilentPrintInColor", c.color);
        if (c.append) SetText(L"SilentAppendToFile", c.append);
        if (c.path) SetText(L"SilentFilePathName", c.path);
        // Returns the dialog that hwnd() now refers to; silent and colorMode go straight to the
        // dialog.
        CPellacorDlg& dialog = Open(L"Test Description", c.silent, c.colorMode);

        EXPECT_EQ(Checked(hwnd(), 1014), c.mode == 1014);
        EXPECT_EQ(Checked(hwnd(), 1015), c.mode == 1015);
        EXPECT_EQ(Checked(hwnd(), 1032), c.res == 1032);
        EXPECT_EQ(Checked(hwnd(), 1033), c.res == 1033);
        EXPECT_EQ(Checked(hwnd(), 1017), c.encryption == 1017);
        EXPECT_EQ(Checked(hwnd(), 1020), c.encryption == 1020);
        // A stored 5 checks no strength button, yet encryptionMode() still returns 5 unchanged.
        if (c.encryptMode && *c.encryptMode == 5) {
            EXPECT_EQ(dialog.encryptionMode(), 5);
        }
        EXPECT_EQ(Checked(hwnd(), 1022), c.colorTicked);
        EXPECT_EQ(dialog.printInColor(), c.colorTicked);
        EXPECT_EQ(Checked(hwnd(), 1021), c.appendTicked);
        EXPECT_EQ(dialog.appendToFile(), c.appendTicked);
        // File mode enables Browse and Append; anything else is e-mail mode.
        EXPECT_EQ(Enabled(hwnd(), 1003), c.mode == 1015);
        EXPECT_EQ(Enabled(hwnd(), 1021), c.mode == 1015);
        EXPECT_EQ(TextOf(hwnd(), 1011), c.fileName);
        EXPECT_EQ(dialog.fileName(), c.fileName);
        // dialogState() is 0 while the dialog is open and undecided. The tests below read 1 after
        // Create and 2 after any cancel.
        EXPECT_EQ(dialog.IsSilentMode(), c.silent);
        EXPECT_EQ(dialog.dialogState(), 0);
    }
}

// "Report.final.doc" becomes "Report.pdf", so everything from the first dot on is replaced. A name
// with no dot, or an empty one, is shown unchanged.
TEST_F(DestinationDialog, ProposesTheOutputNameFromTheDocumentName) {
    const struct {
        const wchar_t *document, *shown;
    } cases[] = {{L"Report.final.doc", L"Report.pdf"}, {L"Notes", L"Notes"}, {L"", L""}};
    for (const auto& c : cases) {
        Open(c.document);
        EXPECT_EQ(TextOf(hwnd(), 1011), c.shown) << c.document;
        EXPECT_EQ(dialog_->fileName(), c.shown);
    }
}

// Builds the dialog by hand with the fixture's owner and gives it only a file name, so no colour
// setting is passed in, yet colour starts ticked.
TEST_F(DestinationDialog, WithoutAPrinterSettingItStartsInColour) {
    // The test dialog command of the main frame calls only SetFileName.
    CPellacorDlg dialog(&owner_);
    dialog.SetFileName(L"Test Description");
    // ASSERT, because the two checks after it read the window that Create makes.
    ASSERT_TRUE(dialog.Create());
    EXPECT_TRUE(dialog.printInColor());
    EXPECT_TRUE(Checked(dialog.m_hWnd, 1022));
}

// Uses the DestinationDialog fixture. StoreWithTool only forwards to the fixture's
// StoreSilentPassword.
class StoredPasswords : public DestinationDialog {
protected:
    void StoreWithTool(const std::wstring& password) { StoreSilentPassword(password); }
};

// Stores an enciphered password and points the machine-wide Location at the program folder, where
// the deciphering library is loaded from. A silent open must then fill both boxes with the plain
// text and show no message box.
TEST_F(StoredPasswords, DecipheredThroughTheRealLibraryIntoBothBoxes) {
    StoreWithTool(L"pass word");
    SetText(L"Location", ProgramFolder(), HKEY_LOCAL_MACHINE);
    // Collects the text of every message box shown while it lives, so an empty list means nothing
    // was reported.
    testing_support::MessageBoxAnswerer answerer;
    Open(L"Job", true);
    EXPECT_EQ(TextOf(hwnd(), 1012), L"pass word");
    EXPECT_EQ(TextOf(hwnd(), 1013), L"pass word");
    EXPECT_EQ(dialog_->password(), L"pass word");
    // Both boxes hold the same text, so the confirmation and the strength buttons are enabled, and
    // Create stays enabled.
    EXPECT_TRUE(Enabled(hwnd(), 1013));
    EXPECT_TRUE(Enabled(hwnd(), 1017));
    EXPECT_TRUE(Enabled(hwnd(), 1));
    EXPECT_TRUE(answerer.Texts().empty());
}

// Covers four ways deciphering can fail: no library at Location, no Location value, an empty
// Location, and a value that is not a cipher record. Each must leave both boxes empty.
TEST_F(StoredPasswords, AnyFailureLeavesTheBoxesEmpty) {
    const struct {
        const char* name;
        bool store, setLocation;
        const wchar_t* location;
        const wchar_t* damaged;
    } cases[] = {
        {"no library in the folder", true, true, L"C:\\nowhere", nullptr},
        {"no Location", true, false, nullptr, nullptr},
        {"empty Location", true, true, L"", nullptr},
        {"damaged value", false, true, nullptr, L"not a cipher record!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        // The damaged case skips storing and instead writes plain text into both password values.
        if (c.store) StoreWithTool(L"secret");
        if (c.damaged) {
            SetText(L"SilentPassword", c.damaged);
            SetText(L"SilentPasswordConfirm", c.damaged);
        }
        // When setLocation is false, Location stays absent. A null location with setLocation true
        // points at the real program folder, so only the damaged values can fail.
        if (c.setLocation)
            SetText(L"Location", c.location ? c.location : ProgramFolder(), HKEY_LOCAL_MACHINE);
        testing_support::MessageBoxAnswerer answerer;
        Open(L"Job", true);
        EXPECT_EQ(TextOf(hwnd(), 1012), L"");
        EXPECT_EQ(TextOf(hwnd(), 1013), L"");
        // Empty boxes give the "nothing typed" state of PasswordRuleThroughTheBoxes: Create is
        // enabled and the confirmation box is disabled.
        EXPECT_TRUE(Enabled(hwnd(), 1)) << "no password: Create stays enabled";
        EXPECT_FALSE(Enabled(hwnd(), 1013));
        ::Sleep(100);
        // Vaultine itself reports a value its data protection rejects, with no owner; the
        // dialog adds nothing of its own.
        EXPECT_EQ(answerer.Texts().size(), c.damaged ? 2u : 0u);  // once per value
    }
}

// Every row types into the same dialog, so each expected state depends on the rows before it. In
// particular, the strength buttons stay enabled after a mismatch once a match has enabled them.
TEST_F(DestinationDialog, PasswordRuleThroughTheBoxes) {
    const struct {
        const char* name;
        const wchar_t *password, *confirm;
        bool create, confirmEnabled, strengthEnabled;
    } steps[] = {
        // In order, on one dialog: each row types into the boxes left by the row before.
        {"nothing typed", L"", L"", true, false, false},
        {"password only", L"abc", L"", false, true, false},
        {"confirmation differs in one character", L"abc", L"abd", false, true, false},
        {"case counts", L"abc", L"ABC", false, true, false},
        {"identical", L"abc", L"abc", true, true, true},
        {"differs again: strength keeps its state", L"abc", L"ab", false, true, true},
        {"blanks are a password too", L"   ", L"ab", false, true, true},
        {"blanks around the password are part of it", L" abc ", L"abc", false, true, true},
        {"confirmed with its blanks", L" abc ", L" abc ", true, true, true},
        {"emptied", L"", L"abc", true, false, false},
    };
    Open();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // The confirmation is typed before the password, so the checked state is the one reached
        // after the password box changes with the confirmation already in place.
        Type(hwnd(), 1013, s.confirm);
        Type(hwnd(), 1012, s.password);
        // Create is enabled when the password is empty or equals the confirmation exactly. Case
        // matters, and leading and trailing blanks count: " abc " against "abc" disables it.
        EXPECT_EQ(Enabled(hwnd(), 1), s.create);
        // The confirmation box is enabled exactly when the password box holds any text, blanks
        // included.
        EXPECT_EQ(Enabled(hwnd(), 1013), s.confirmEnabled);
        // The three strength buttons first enable on a match. They keep that state through later
        // mismatches and disable only when the password is emptied.
        for (int strength : {1017, 1020, 1034})
            EXPECT_EQ(Enabled(hwnd(), strength), s.strengthEnabled) << strength;
    }
    // Emptying the password keeps the strength the user chose (it is stored for the next job)
    // and the confirmation's text; the three strengths are one choice.
    for (int strength : {1034, 1020}) {
        // The password and confirmation are made equal first, so the strength buttons are enabled
        // and can be clicked.
        Type(hwnd(), 1012, L"abc");
        Type(hwnd(), 1013, L"abc");
        // Clicking one strength button unchecks the other two, as the loop below checks.
        Click(hwnd(), strength);
        Type(hwnd(), 1012, L"");
        // Returns the id of the chosen button, 1034 and then 1020 here, even though emptying the
        // password has disabled the buttons.
        EXPECT_EQ(dialog_->encryptionMode(), strength);
        for (int other : {1017, 1020, 1034}) EXPECT_EQ(Checked(hwnd(), other), other == strength);
        EXPECT_EQ(TextOf(hwnd(), 1013), L"abc");
    }
}

// Each step clicks one control and checks Browse, the Append box and appendToFile() afterwards.
TEST_F(DestinationDialog, OutputControlsFollowTheModeButtons) {
    Open();
    const struct {
        const char* name;
        int click;
        bool browse, appendEnabled, appendTicked;
    } steps[] = {
        {"tick Append in file mode", 1021, true, true, true},
        {"e-mail clears and disables Append", 1014, false, false, false},
        {"file again: Append enabled, not ticked", 1015, true, true, false},
        {"tick Append", 1021, true, true, true},
        {"resolution leaves the mode alone", 1033, true, true, true},
        {"untick Append", 1021, true, true, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // Clicking 1014 disables Browse and Append and clears the tick. Clicking 1015 re-enables
        // Append without ticking it again.
        Click(hwnd(), s.click);
        EXPECT_EQ(Enabled(hwnd(), 1003), s.browse);
        EXPECT_EQ(Enabled(hwnd(), 1021), s.appendEnabled);
        EXPECT_EQ(Checked(hwnd(), 1021), s.appendTicked);
        EXPECT_EQ(dialog_->appendToFile(), s.appendTicked);
    }
    // The 1033 step moved the resolution choice, and 1032 lost its check.
    EXPECT_TRUE(Checked(hwnd(), 1033));
    EXPECT_FALSE(Checked(hwnd(), 1032));
    // Colour starts ticked under the fresh settings, so the first click clears printInColor() and
    // the second sets it again.
    Click(hwnd(), 1022);
    EXPECT_FALSE(dialog_->printInColor());
    Click(hwnd(), 1022);
    EXPECT_TRUE(dialog_->printInColor());
}

// Each way of cancelling is tried on its own freshly opened dialog. Each must set state 2 and
// destroy the window.
TEST_F(DestinationDialog, EveryCancelBeforeAcceptanceEndsTheJob) {
    const struct {
        const char* name;
        // A plain function pointer; each lambda below captures nothing, so it converts to this
        // type.
        void (*cancel)(DestinationDialog&, HWND);
    } ways[] = {
        {"Cancel button", [](DestinationDialog&, HWND w) { Click(w, 2); }},
        {"close button", [](DestinationDialog&, HWND w) { Click(w, 1029); }},
        {"Alt+F4",
         [](DestinationDialog&, HWND w) { ::SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Escape",
         [](DestinationDialog& t, HWND w) {
             // Escape goes to the file name edit as a posted message, and it only arrives once
             // Pump runs the message loop.
             HWND edit = ::GetDlgItem(w, 1011);
             ::PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 1);
             t.Pump();
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        Open();
        // The handle is kept before cancelling, so that IsWindow can check it after the dialog has
        // destroyed its window.
        HWND window = hwnd();
        way.cancel(*this, window);
        // A value of 2 marks the job as cancelled.
        EXPECT_EQ(dialog_->dialogState(), 2);
        EXPECT_FALSE(::IsWindow(window));
    }
}

// Enter in the file name box acts as Create only while Create is enabled. With "abc" against "abx"
// nothing happens, and once they match the dialog accepts with the typed path.
TEST_F(DestinationDialog, EnterCreatesOnlyWhileCreateIsEnabled) {
    // Gives the typed output name a real folder to lie in.
    TempFolder folder;
    Open();
    Type(hwnd(), 1011, folder.File(L"entered.pdf"));
    Type(hwnd(), 1012, L"abc");
    // "abx" differs from "abc", so Create is disabled when Enter arrives.
    Type(hwnd(), 1013, L"abx");
    ::PostMessageW(::GetDlgItem(hwnd(), 1011), WM_KEYDOWN, VK_RETURN, 1);
    Pump();
    // State is still 0, so the first Enter was ignored.
    EXPECT_EQ(dialog_->dialogState(), 0);
    Type(hwnd(), 1013, L"abc");
    ::PostMessageW(::GetDlgItem(hwnd(), 1011), WM_KEYDOWN, VK_RETURN, 1);
    Pump();
    EXPECT_EQ(dialog_->dialogState(), 1);
    // outputPath() returns exactly the text typed into 1011.
    EXPECT_EQ(dialog_->outputPath(), folder.File(L"entered.pdf"));
}

// Both system command ids open exactly one About message box and leave the dialog open and
// undecided. The About button 1030 opens one as well.
TEST_F(DestinationDialog, SystemMenuIdsOpenTheAboutBox) {
    Open();
    for (WPARAM id : {WPARAM{16}, WPARAM{31}}) {
        // Answers the box with IDCANCEL so that the send returns, and records its text.
        testing_support::MessageBoxAnswerer closer(IDCANCEL);
        ::SendMessageW(hwnd(), WM_SYSCOMMAND, id, 0);
        std::vector<std::wstring> shown = closer.Texts();
        ASSERT_EQ(shown.size(), 1u) << id;
        EXPECT_NE(shown[0].find(L"Imagrel Printer Version"), std::wstring::npos);
        EXPECT_TRUE(::IsWindow(hwnd()));
        EXPECT_EQ(dialog_->dialogState(), 0);
    }
    testing_support::MessageBoxAnswerer closer(IDCANCEL);
    Click(hwnd(), 1030);
    EXPECT_EQ(closer.Texts().size(), 1u);
}

// Minimised, the dialog paints its own icon: the background goes through WM_ICONERASEBKGND.
TEST_F(DestinationDialog, MinimisedDialogPaintsItsIcon) {
    // The dialog is shown, then minimised, because only an iconic window paints its icon.
    Open();
    ::ShowWindow(hwnd(), SW_SHOW);
    ::ShowWindow(hwnd(), SW_MINIMIZE);
    ASSERT_TRUE(::IsIconic(hwnd()));
    // Static, because the window procedure below is a captureless lambda turned into a function
    // pointer with unary +, and it can reach only statics.
    static WNDPROC dialogProc;
    static int iconErasures;
    iconErasures = 0;
    // Subclasses the dialog to count WM_ICONERASEBKGND, forwarding every message to the procedure
    // it replaced.
    dialogProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        hwnd(), GWLP_WNDPROC,
        reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_ICONERASEBKGND) ++iconErasures;
            return ::CallWindowProcW(dialogProc, w, m, wp, lp);
        })));
    // Wine gives a minimised window no client area to invalidate: the paint is sent as the
    // system would send it.
    ::InvalidateRect(hwnd(), nullptr, TRUE);
    ::SendMessageW(hwnd(), WM_PAINT, 0, 0);
    ::SetWindowLongPtrW(hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(dialogProc));
    // The single invalidate and paint must erase the icon background exactly once.
    EXPECT_EQ(iconErasures, 1);
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(hwnd(), WM_QUERYDRAGICON, 0, 0)),
              dialog_->icon());
}

// The dialog is top-most: an About box it did not own would open behind it.
TEST_F(DestinationDialog, AboutBoxIsOwnedByTheDialogAndDisablesIt) {
    // The dialog is shown, so the About box has a visible owner to be placed in front of.
    Open();
    ::ShowWindow(hwnd(), SW_SHOW);
    // Another window of the program was active last: the box must not go to it.
    HWND other = ::CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, owner_.m_hWnd,
                                   nullptr, nullptr, nullptr);
    ::ShowWindow(other, SW_SHOW);
    // Static, so that the captureless timer callback can write the results it observes.
    static HWND dialog, owner;
    static BOOL dialogEnabled;
    dialog = hwnd();
    owner = nullptr;
    dialogEnabled = TRUE;
    // Runs inside the About box's modal loop.
    ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(nullptr, id);
        // Looks for the box by the standard dialog class #32770 and its caption. If the box is not
        // up yet, the timer is already killed, nothing is recorded, and owner stays null.
        HWND box = ::FindWindowW(L"#32770", L"About Vantrel PDF Driver");
        if (box == nullptr) return;
        owner = ::GetWindow(box, GW_OWNER);
        dialogEnabled = ::IsWindowEnabled(dialog);
        ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    });
    // Click returns only once the modal box has closed, which the timer arranges by posting
    // IDCANCEL.
    Click(hwnd(), 1030);
    // The owner must be the dialog itself, not `other`, even though `other` was shown last.
    EXPECT_EQ(owner, hwnd());
    // The dialog is disabled while the box is open and enabled again once the box has closed.
    EXPECT_FALSE(dialogEnabled);
    EXPECT_TRUE(::IsWindowEnabled(hwnd()));
    ::DestroyWindow(other);
}

// The button's face as it draws itself, read at `at`, beside that point of a face picture.
COLORREF DrawnPixel(HWND button, POINT at = {3, 3}) {
    // A memory DC and a bitmap that the button paints into through WM_PRINTCLIENT.
    fw::UniqueMemoryDc dc;
    fw::UniqueBitmap target;
    {
        // The screen DC is needed only to create a compatible DC and bitmap, and it is released at
        // the closing brace.
        fw::ScopedWindowDc screen(nullptr);
        dc.reset(::CreateCompatibleDC(screen.get()));
        // 100 by 40 pixels is enough for the wide faces, whose frames are 75 pixels wide.
        target.reset(::CreateCompatibleBitmap(screen.get(), 100, 40));
    }
    fw::ScopedSelectObject select(dc.get(), target.get());
    ::SendMessageW(button, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
    // Reads the painted colour at `at` from the selected bitmap.
    return ::GetPixel(dc.get(), at.x, at.y);
}

// The picture holds the faces side by side, each frameWidth wide, so face n starts at x =
// frameWidth * n. For example, face 2 of the wide strip read at (3,3) is column 153.
COLORREF FacePixel(UINT pictureId, int frameWidth, int face, POINT at = {3, 3}) {
    fw::UniqueBitmap faces(
        static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(pictureId),
                                          IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    // A memory DC compatible with the screen, just to read pixels of the loaded picture.
    fw::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    fw::ScopedSelectObject select(dc.get(), faces.get());
    return ::GetPixel(dc.get(), frameWidth * face + at.x, at.y);
}

TEST_F(DestinationDialog, PictureButtonsAreButtonsWithLabelsAndFaces) {
    // Opens the dialog, whose picture buttons must carry their labels and draw their faces for
    // each mouse and enabled state.
    Open();
    // Any About box opened by a stray click is answered, and its text is counted at the end.
    testing_support::MessageBoxAnswerer closer(IDCANCEL);
    const struct {
        int id;
        const wchar_t* label;
        UINT picture;
        int frameWidth;
    } buttons[] = {{1003, L"&Browse...", IDB_BUTTON_FACES, 75},
                   {1, L"&Create", IDB_BUTTON_FACES, 75},
                   {2, L"C&ancel", IDB_BUTTON_FACES, 75},
                   {1030, L"Abo&ut", IDB_SMALL_BUTTON_FACES, 19},
                   {1029, L"Clo&se", IDB_SMALL_BUTTON_FACES, 19}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(testing::Message() << b.id);
        HWND button = ::GetDlgItem(hwnd(), b.id);
        EXPECT_EQ(TextOf(hwnd(), b.id), b.label);
        EXPECT_TRUE(::GetWindowLongW(button, GWL_STYLE) & WS_TABSTOP);
        // At rest the button must draw the normal face at (3,3).
        EXPECT_EQ(DrawnPixel(button), FacePixel(b.picture, b.frameWidth, CPictureButton::kNormal));
        // Under the pointer, pressed, and dragged off: released there, it clicks nothing.
        ::SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(4, 4));
        // A mouse move over the button alone must show the hot face.
        EXPECT_EQ(DrawnPixel(button), FacePixel(b.picture, b.frameWidth, CPictureButton::kHot));
        ::SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        EXPECT_EQ(DrawnPixel(button), FacePixel(b.picture, b.frameWidth, CPictureButton::kPressed));
        ::SendMessageW(button, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-20, -20));
        // With the button held and the pointer dragged off, the pressed face must go.
        EXPECT_NE(DrawnPixel(button), FacePixel(b.picture, b.frameWidth, CPictureButton::kPressed));
        ::SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(-20, -20));
        ::SendMessageW(button, WM_MOUSELEAVE, 0, 0);
        // After the release and WM_MOUSELEAVE, the normal face is back.
        EXPECT_EQ(DrawnPixel(button), FacePixel(b.picture, b.frameWidth, CPictureButton::kNormal));
        ::EnableWindow(button, FALSE);
        EXPECT_EQ(DrawnPixel(button),
                  FacePixel(b.picture, b.frameWidth, CPictureButton::kDisabled));
        ::EnableWindow(button, TRUE);
    }
    // A click on Cancel (2) would have set state 2.
    EXPECT_EQ(dialog_->dialogState(), 0) << "a release off a button clicked it";
    // A click on About (1030) would have left a box text here.
    EXPECT_TRUE(closer.Texts().empty()) << "a release off a button clicked it";
    // The checks above could not tell states apart if these faces matched the normal one at (3,3).
    for (int face : {CPictureButton::kHot, CPictureButton::kPressed, CPictureButton::kDisabled})
        EXPECT_NE(FacePixel(IDB_BUTTON_FACES, 75, CPictureButton::kNormal),
                  FacePixel(IDB_BUTTON_FACES, 75, face));
}

// Gives Cancel the keyboard focus and reads its rim and a stretch of row 2, with the focus on
// Cancel and then with it moved away.
TEST_F(DestinationDialog, FocusedPictureButtonShowsItsFocus) {
    Open();
    ::ShowWindow(hwnd(), SW_SHOW);
    HWND cancel = ::GetDlgItem(hwnd(), 2);
    ::SetFocus(cancel);
    // The top-left corner is where the focused face differs from the normal face.
    const POINT rim{0, 0};
    EXPECT_EQ(DrawnPixel(cancel, rim),
              FacePixel(IDB_BUTTON_FACES, 75, CPictureButton::kFocused, rim));
    EXPECT_NE(DrawnPixel(cancel, rim),
              FacePixel(IDB_BUTTON_FACES, 75, CPictureButton::kNormal, rim));

    // The dotted rectangle runs along row 2, inside the rim, over the face's plain middle.
    auto row2 = [&] {
        std::vector<COLORREF> pixels;
        // Columns 8 to 15 of row 2 lie inside the rim, where the dotted focus rectangle runs.
        for (int x = 8; x < 16; ++x) pixels.push_back(DrawnPixel(cancel, {x, 2}));
        return pixels;
    };
    // Wine keeps no keyboard-cue state (WM_QUERYUISTATE reads 0), so the cues always show.
    const std::vector<COLORREF> focused = row2();
    ::SetFocus(::GetDlgItem(hwnd(), 1011));
    // After the focus moves to the file name box, the row must read differently.
    EXPECT_NE(row2(), focused) << "the focus rectangle stays once the focus has gone";
    // The focused row must hold exactly two colours, those of the dots and of the face between
    // them.
    EXPECT_EQ(std::set<COLORREF>(focused.begin(), focused.end()).size(), 2u)
        << "no dotted focus rectangle with the focus";
}

// Space, Enter and a mouse click on the focused Cancel must each end the job as cancelled, state
// 2.
TEST_F(DestinationDialog, FocusedPictureButtonTakesSpaceAndEnter) {
    const struct {
        const char* name;
        UINT down, up;
        WPARAM key;
    } presses[] = {{"Space", WM_KEYDOWN, WM_KEYUP, VK_SPACE},
                   {"Enter", WM_KEYDOWN, WM_KEYUP, VK_RETURN},
                   {"Mouse", WM_LBUTTONDOWN, WM_LBUTTONUP, 0}};
    for (const auto& p : presses) {
        SCOPED_TRACE(p.name);
        Open();
        ::ShowWindow(hwnd(), SW_SHOW);
        HWND cancel = ::GetDlgItem(hwnd(), 2);
        ::SetFocus(cancel);
        // Enter on the focused Cancel cancels: it is not the dialog's Create.
        const bool key = p.down == WM_KEYDOWN;
        ::PostMessageW(cancel, p.down, p.key, key ? 1 : MAKELPARAM(4, 4));
        ::PostMessageW(cancel, p.up, p.key, key ? 0xC0000001 : MAKELPARAM(4, 4));
        // Delivers the posted down and up messages.
        Pump();
        EXPECT_EQ(dialog_->dialogState(), 2);
    }
}

// Opens and closes 100 dialogs, ending them in three ways, and requires this thread's window count
// and the GDI object count to end where they began.
TEST_F(DestinationDialog, HundredDialogsLeaveNoWindowOrGdiObjectBehind) {
    // Counts the top-level windows of this thread. The callback raises the counter through the
    // pointer passed as LPARAM.
    auto ownWindows = [] {
        int count = 0;
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND, LPARAM n) {
                ++*reinterpret_cast<int*>(n);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&count));
        return count;
    };
    // One dialog is opened and destroyed first, so anything created only on the first open is
    // already in the baseline.
    Open();
    dialog_.reset();
    const int before = ownWindows();
    const int gdiBefore = testing_support::GdiObjectCount();
    for (int i = 0; i < 100; ++i) {
        Open(L"Job.txt");
        // Cancelled, accepted with the animation playing, or left waiting.
        if (i % 3 == 0) Click(hwnd(), 2);
        // Every third dialog switches to e-mail mode and is accepted with Create, which must
        // succeed with state 1.
        if (i % 3 == 1) {
            Click(hwnd(), 1014);
            Click(hwnd(), 1);
            EXPECT_EQ(dialog_->dialogState(), 1);
        }
        // Destroys the dialog whether it was cancelled (i % 3 == 0), accepted, or is still waiting
        // (i % 3 == 2).
        dialog_.reset();
    }
    // After 100 dialogs, no extra top-level window may remain on this thread.
    EXPECT_EQ(ownWindows(), before);
    // Likewise, the GDI object count must be back to its baseline.
    EXPECT_EQ(testing_support::GdiObjectCount(), gdiBefore);
}

}  // namespace
}  // namespace dialog_test
