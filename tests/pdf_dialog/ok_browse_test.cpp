// Accepting a destination: the replace and create questions, the password test of an existing
// protected file through the PDF library, e-mail mode, silent mode that never waits, the imaging
// look; and the Save As dialog behind Browse.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "framework/handles.h"
#include "pdf/pellacor_dlg.h"
#include "pdf/program_pdf_library.h"
#include "tests/pdf_dialog/dialog_fixture.h"
#include "tests/support/message_box_answerer.h"

namespace dialog_test {
namespace {

namespace fs = std::filesystem;

// Expected message texts, compared word for word with what the answerer captured.
constexpr const wchar_t* kNoPassword =
    L"You're trying to modify a password protected file.\nPlease provide the correct password or "
    L"print to a different file.";
constexpr const wchar_t* kWrongPassword = L"The password supplied is incorrect";

// A one-page PDF made with the program's own library; protected when `password` is given.
void MakePdf(const std::wstring& path, const std::string& password = "") {
    pdflib::PdfLibrary library;
    ASSERT_GT(library.NewDocument(), 0);
    // Both password arguments get the same text, so the one password a test types is the one the
    // file holds.
    if (!password.empty())
        library.Encrypt(password, password, 1,
                        pdflib::PdfLibrary::PermissionValue(1, 1, 1, 1, 1, 1, 1, 1));
    // Success is a return of 1. On failure, the library's last error is printed with the
    // assertion.
    ASSERT_EQ(library.SaveToFile(path), 1) << library.LastError();
}

bool Exists(const std::wstring& path) {
    // Any attributes at all, whether of a file or a folder, count as existing.
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Adds a fresh temporary folder per test to the fixture's dialog, and two checks shared by every
// Create test.
class CreateButton : public DestinationDialog {
protected:
    // The imaging look of an accepted dialog.
    void ExpectAccepted(const std::wstring& output) {
        // State 1 goes with busy() and a set output path. The steps after the control checks
        // confirm that the temporary image was only named, not written.
        EXPECT_EQ(dialog_->dialogState(), 1);
        EXPECT_TRUE(dialog_->busy());
        EXPECT_EQ(dialog_->outputPath(), output);
        for (int hidden : {1019, 1017, 1020, 1012, 1013}) EXPECT_FALSE(Visible(hwnd(), hidden));
        EXPECT_TRUE(Visible(hwnd(), 1006));
        EXPECT_TRUE(Visible(hwnd(), 1007));
        EXPECT_FALSE(Enabled(hwnd(), 1));
        EXPECT_FALSE(Enabled(hwnd(), 1003));
        // The animation was opened: it can be stopped and played again.
        EXPECT_TRUE(::SendMessageW(::GetDlgItem(hwnd(), 1006), ACM_PLAY, 1, MAKELPARAM(0, 0)));
        const std::wstring temp = dialog_->tempImagePath();
        EXPECT_EQ(fs::path(temp).extension(), L".tif");
        // rfind from position 0 tests a prefix: it returns 0 only when the file name starts with
        // CLP.
        EXPECT_EQ(fs::path(temp).filename().wstring().rfind(L"CLP", 0), 0u);
        EXPECT_FALSE(Exists(temp)) << "the name only; page imaging writes it";
        // The placeholder is the same name with .tmp in place of .tif.
        fs::path placeholder = fs::path(temp).replace_extension(L".tmp");
        EXPECT_TRUE(Exists(placeholder.wstring())) << "the name stays reserved for the job";
        EXPECT_EQ(ProgramPdfLibrary().DocumentCount(), 0) << "nothing left loaded";
    }
    // A stop: nothing but the question's answer has changed.
    void ExpectWaiting(const std::wstring& typed) {
        // The path typed before Create must survive the stop unchanged. Control 1012 stays shown
        // and 1006 stays hidden, the reverse of ExpectAccepted.
        EXPECT_EQ(dialog_->dialogState(), 0);
        EXPECT_FALSE(dialog_->busy());
        EXPECT_TRUE(dialog_->outputPath().empty());
        EXPECT_EQ(TextOf(hwnd(), 1011), typed);
        EXPECT_TRUE(Visible(hwnd(), 1012));
        EXPECT_FALSE(Visible(hwnd(), 1006));
        EXPECT_EQ(ProgramPdfLibrary().DocumentCount(), 0);
    }
    TempFolder folder_;
};

TEST_F(CreateButton, ReplaceQuestionNoStaysYesAcceptsAndIsNotAskedAgain) {
    // Non-ASCII characters check that a wide path reaches both the existence test and the message
    // text unchanged.
    const std::wstring path = folder_.File(L"Bericht März 報告.pdf");
    MakePdf(path);
    Open(L"Job");
    Type(hwnd(), 1011, path);
    {
        // The answerer replies IDNO and records the text of each box it answers while it is in
        // scope.
        testing_support::MessageBoxAnswerer answerer(IDNO);
        Click(hwnd(), 1);
        ASSERT_EQ(answerer.Texts().size(), 1u);
        EXPECT_EQ(answerer.Texts()[0], path + L" already exists. \nDo you want to replace it?");
    }
    ExpectWaiting(path);
    EXPECT_FALSE(dialog_->overwriteConfirmed());

    // Yes, then a wrong password stops; the corrected password is not asked about again.
    MakePdf(path, "right");
    Type(hwnd(), 1012, L"wrong");
    Type(hwnd(), 1013, L"wrong");
    {
        testing_support::MessageBoxAnswerer answerer(IDYES);
        Click(hwnd(), 1);
        // Only the second box is checked here; it must be the password message.
        ASSERT_EQ(answerer.Texts().size(), 2u);
        EXPECT_EQ(answerer.Texts()[1], kWrongPassword);
    }
    ExpectWaiting(path);
    // The Yes is kept although the job stopped, which is why the next Create asks no replace
    // question.
    EXPECT_TRUE(dialog_->overwriteConfirmed());
    Type(hwnd(), 1012, L"right");
    Type(hwnd(), 1013, L"right");
    testing_support::MessageBoxAnswerer answerer(IDNO);
    Click(hwnd(), 1);
    EXPECT_TRUE(answerer.Texts().empty());
    ExpectAccepted(path);
}

TEST_F(CreateButton, ProtectedFileToAppendToNeedsItsPassword) {
    const std::wstring path = folder_.File(L"locked.pdf");
    MakePdf(path, "s3cret");
    // Empty, wrong and right passwords against one protected file. Each pass reopens the dialog,
    // so nothing carries over from the pass before.
    const struct {
        const wchar_t* password;
        const wchar_t* message;  // null: accepted
    } cases[] = {{L"", kNoPassword}, {L"wrong", kWrongPassword}, {L"s3cret", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.password);
        Open(L"Job");
        Click(hwnd(), 1021);
        Type(hwnd(), 1011, path);
        Type(hwnd(), 1012, c.password);
        Type(hwnd(), 1013, c.password);
        // IDOK dismisses the single message box of a failing case.
        testing_support::MessageBoxAnswerer answerer(IDOK);
        Click(hwnd(), 1);
        if (c.message == nullptr) {
            EXPECT_TRUE(answerer.Texts().empty()) << "append asks no replace question";
            ExpectAccepted(path);
        } else {
            ASSERT_EQ(answerer.Texts().size(), 1u);
            EXPECT_EQ(answerer.Texts()[0], c.message);
            ExpectWaiting(path);
        }
    }
}

// A No to the create question leaves the dialog waiting. The second Create, answered Yes, is
// accepted without another box being checked.
TEST_F(CreateButton, AppendToAMissingFileAsks) {
    const std::wstring path = folder_.File(L"missing.pdf");
    Open(L"Job");
    Click(hwnd(), 1021);
    Type(hwnd(), 1011, path);
    {
        testing_support::MessageBoxAnswerer answerer(IDNO);
        Click(hwnd(), 1);
        ASSERT_EQ(answerer.Texts().size(), 1u);
        EXPECT_EQ(answerer.Texts()[0],
                  path + L" does not exist. \nDo you want to create a new file?");
    }
    ExpectWaiting(path);
    testing_support::MessageBoxAnswerer answerer(IDYES);
    Click(hwnd(), 1);
    ExpectAccepted(path);
}

// With RecentPath set and no path typed, the name comes from the document title cut at its first
// dot: Quarterly.report.doc gives Quarterly.pdf in that folder.
TEST_F(CreateButton, ComposesTheNameFromTheStoredFolder) {
    SetText(L"RecentPath", folder_.path());
    Open(L"Quarterly.report.doc");
    testing_support::MessageBoxAnswerer answerer(IDNO);
    Click(hwnd(), 1);
    // No box appears, because Quarterly.pdf does not exist in the fresh folder.
    EXPECT_TRUE(answerer.Texts().empty());
    ExpectAccepted(folder_.File(L"Quarterly.pdf"));
    EXPECT_EQ(TextOf(hwnd(), 1011), folder_.File(L"Quarterly.pdf")) << "shown in the dialog";
}

TEST_F(CreateButton, EmptyStoredFolderMeansTheDocumentsFolder) {
    SetText(L"RecentPath", L"");
    Open(L"Notes");
    testing_support::MessageBoxAnswerer answerer(IDNO);
    Click(hwnd(), 1);
    // The documents folder is the real user's. A leftover Notes.pdf there draws a replace question
    // answered No, and the test then checks nothing more.
    if (dialog_->dialogState() == 0) return;  // a Notes.pdf already there was not replaced
    const std::wstring output = dialog_->outputPath();
    EXPECT_EQ(fs::path(output).filename(), L"Notes.pdf");
    EXPECT_TRUE(fs::path(output).is_absolute()) << "never a bare name";
}

TEST_F(CreateButton, EmailModeNamesATemporaryPdf) {
    const std::wstring existing = folder_.File(L"Attachment.pdf");
    MakePdf(existing);
    Open(L"Attachment.doc");
    Click(hwnd(), 1014);
    testing_support::MessageBoxAnswerer answerer(IDNO);
    Click(hwnd(), 1);
    EXPECT_TRUE(answerer.Texts().empty()) << "no existence test";
    fs::path output = dialog_->outputPath();
    ExpectAccepted(output.wstring());
    EXPECT_EQ(output.extension(), L".pdf");
    // The output is the temporary image's name with .pdf in place of .tif.
    EXPECT_EQ(fs::path(dialog_->tempImagePath()).replace_extension(L".pdf"), output);
    EXPECT_EQ(dialog_->fileName(), L"Attachment.pdf") << "only the attachment's name";
}

// Each case starts from cleared settings, stores the silent path and, for appends,
// SilentAppendToFile, then opens a silent dialog.
TEST_F(CreateButton, SilentModeEndsTheJobAtEveryStop) {
    const std::wstring locked = folder_.File(L"locked.pdf");
    MakePdf(locked, "s3cret");
    const struct {
        const char* name;
        std::wstring path;
        bool append;
        const wchar_t* message;
    } cases[] = {
        {"protected, no password", locked, false, kNoPassword},
        {"protected, appended", locked, true, kNoPassword},
        {"a name over the limit", folder_.File(std::wstring(300, L'n')), false,
         L"Please enter no more than 255 characters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        SetText(L"SilentFilePathName", c.path);
        if (c.append) SetText(L"SilentAppendToFile", L"Yes");
        Open(L"Job", true);
        // Saved first, because the dialog destroys its window while handling the message.
        HWND window = hwnd();
        testing_support::MessageBoxAnswerer answerer(IDOK);
        ::PostMessageW(window, WM_USER + 104, 0, 0);
        Pump();
        // State 2 with no window left means the job ended, not merely stopped.
        EXPECT_EQ(dialog_->dialogState(), 2);
        EXPECT_FALSE(::IsWindow(window));
        ASSERT_EQ(answerer.Texts().size(), 1u);
        EXPECT_EQ(answerer.Texts()[0], c.message);
    }
}

TEST_F(CreateButton, UnknownEncryptionStopsAndEndsASilentJob) {
    // A file under another security handler, copied from the library's fixtures.
    std::wstring fixture = L"Z:" + fs::path(PDF_FIXTURES "/pubsec.pdf").wstring();
    std::replace(fixture.begin(), fixture.end(), L'/', L'\\');
    const std::wstring path = folder_.File(L"pubsec.pdf");
    // The copy lets the dialog work on a file in the test folder and leaves the fixture untouched.
    ASSERT_TRUE(::CopyFileW(fixture.c_str(), path.c_str(), FALSE));
    const wchar_t* message = L"The document is encrypted with an unknown encryption";
    // Both modes get the same settings. Only the interactive pass clicks 1021 and types the path
    // itself.
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "interactive");
        ClearSettings();
        SetText(L"SilentFilePathName", path);
        SetText(L"SilentAppendToFile", L"Yes");
        Open(L"Job", silent);
        HWND window = hwnd();
        if (!silent) {
            Click(window, 1021);
            Type(window, 1011, path);
        }
        testing_support::MessageBoxAnswerer answerer(IDOK);
        // Sent, so the handler, its message box and, when silent, the window's end have all run
        // before the checks.
        if (silent)
            ::SendMessageW(window, WM_USER + 104, 0, 0);
        else
            Click(window, 1);
        ASSERT_EQ(answerer.Texts().size(), 1u);
        EXPECT_EQ(answerer.Texts()[0], message);
        if (silent) {
            EXPECT_EQ(dialog_->dialogState(), 2) << "the driver is not left waiting";
            EXPECT_FALSE(::IsWindow(window));
        } else {
            ExpectWaiting(path);
        }
        EXPECT_EQ(ProgramPdfLibrary().DocumentCount(), 0);
    }
}

TEST_F(CreateButton, SilentModeReplacesAndAppendsWithoutAsking) {
    const std::wstring existing = folder_.File(L"existing.pdf");
    const std::wstring missing = folder_.File(L"missing.pdf");
    MakePdf(existing);
    for (const std::wstring& path : {existing, missing}) {
        ClearSettings();
        SetText(L"SilentFilePathName", path);
        // The existing file is replaced and the missing one appended to, each with no question
        // asked.
        SetText(L"SilentAppendToFile", path == missing ? L"Yes" : L"No");
        Open(L"Job", true);
        testing_support::MessageBoxAnswerer answerer(IDNO);
        ::SendMessageW(hwnd(), WM_USER + 104, 0, 0);
        EXPECT_TRUE(answerer.Texts().empty());
        ExpectAccepted(path);
    }
}

// Cancel ends an accepted job at once when no page is in hand, and then nothing of it is left;
// UM_SILENTRUN is taken by a silent dialog still waiting, once, and by nothing else.
TEST_F(CreateButton, CancelEndsAnAcceptedJobAndSilentRunIsTakenOnce) {
    Open(L"Job");
    Type(hwnd(), 1011, folder_.File(L"busy.pdf"));
    ::SendMessageW(hwnd(), WM_USER + 104, 0, 0);
    EXPECT_EQ(dialog_->dialogState(), 0) << "an interactive dialog waits for its user";
    Click(hwnd(), 1);
    ASSERT_EQ(dialog_->dialogState(), 1);
    // Taken now, while the job is accepted, so the check after closing knows which name to look
    // for.
    const fs::path placeholder = fs::path(dialog_->tempImagePath()).replace_extension(L".tmp");
    ::SendMessageW(hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(::IsWindow(hwnd()));
    EXPECT_EQ(dialog_->dialogState(), 2);
    EXPECT_FALSE(Exists(placeholder.wstring())) << "the reserved name is given back";

    const std::wstring path = folder_.File(L"silent.pdf");
    SetText(L"SilentFilePathName", path);
    // A fresh silent dialog replaces the closed one. Settings were not cleared, so
    // SilentFilePathName alone decides the path.
    Open(L"Job", true);
    ::SendMessageW(hwnd(), WM_USER + 104, 0, 0);
    ExpectAccepted(path);
    const std::wstring temp = dialog_->tempImagePath();
    // A changed setting and a second message show the first acceptance is not redone: output and
    // temporary name stay as they were.
    SetText(L"SilentFilePathName", folder_.File(L"elsewhere.pdf"));
    ::SendMessageW(hwnd(), WM_USER + 104, 0, 0);
    EXPECT_EQ(dialog_->outputPath(), path) << "an accepted job is accepted once";
    EXPECT_EQ(dialog_->tempImagePath(), temp);
}

// What could not work at the end is refused at Create, before any page is imaged: pages added
// to what is no PDF, a file another program holds, a password the chosen strength cannot carry.
// The user corrects it; in silent mode, where nobody can, the job ends.
TEST_F(CreateButton, RefusesAtCreateWhatTheEndCouldNotDo) {
    const std::wstring junk = folder_.File(L"junk.pdf"), held = folder_.File(L"held.pdf");
    const std::wstring fresh = folder_.File(L"fresh.pdf");
    { std::ofstream(fs::path(junk), std::ios::binary) << "not a PDF"; }
    MakePdf(held);
    // Another program has it open and lets nobody replace it.
    fw::UniqueKernelHandle lock(
        ::CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    // Share mode 0 refuses every other open of held.pdf until lock is destroyed at the end of the
    // test, so each case sees it held.
    ASSERT_TRUE(lock);
    // A non-Latin password, which the 40- and 128-bit choices are expected to refuse.
    const std::wstring cyrillic = L"\u043f\u0430\u0440\u043e\u043b\u044c";
    const std::wstring inUse =
        held + L" is open in another program.\nClose it there, or print to a different file.";
    auto tooWeak = [](const wchar_t* strength) {
        return std::wstring(L"This password has characters that ") + strength +
               L" encryption cannot hold.\nChoose AES-256 to keep the password as typed, or type "
               L"one in Latin letters.";
    };
    const struct {
        const char* name;
        std::wstring path;
        bool append;
        std::wstring password;
        int strength;
        std::wstring message;  // empty: accepted
    } cases[] = {
        {"append to what is no PDF", junk, true, L"", 1017,
         junk + L" is not a PDF that pages can be added to.\nPrint to a different file, or do not "
                L"append."},
        {"append to a file held open", held, true, L"", 1017, inUse},
        {"replace a file held open", held, false, L"", 1017, inUse},
        {"Cyrillic at 40 bits", fresh, false, cyrillic, 1017, tooWeak(L"40-bit")},
        {"Cyrillic at 128 bits", fresh, false, cyrillic, 1020, tooWeak(L"128-bit")},
        {"Cyrillic with AES", fresh, false, cyrillic, 1034, L""},
    };
    for (bool silent : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (silent ? ", silent" : ""));
            ClearSettings();
            SetText(L"SilentFilePathName", c.path);
            SetText(L"SilentAppendToFile", c.append ? L"Yes" : L"No");
            // The strength's control id becomes the setting's text: 1034 gives 256, 1020 gives
            // 128, and anything else gives 40.
            SetText(L"SilentEncryptionLevel", c.strength == 1034   ? L"256"
                                              : c.strength == 1020 ? L"128"
                                                                   : L"40");
            Open(L"Job", silent);
            HWND window = hwnd();
            if (!silent) {
                if (c.append) Click(window, 1021);
                Type(window, 1011, c.path);
            }
            // A stored password comes into the boxes as this does.
            Type(window, 1012, c.password);
            Type(window, 1013, c.password);
            // Interactive runs pick the strength by clicking its control, and only when a password
            // is given.
            if (!silent && !c.password.empty()) Click(window, c.strength);
            testing_support::MessageBoxAnswerer answerer(IDYES);  // replace it: yes
            if (silent)
                ::SendMessageW(window, WM_USER + 104, 0, 0);
            else
                Click(window, 1);
            if (c.message.empty()) {
                EXPECT_TRUE(answerer.Texts().empty());
                ExpectAccepted(c.path);
                continue;
            }
            // back() is used because a replace question may come before the refusal, as for the
            // held file.
            ASSERT_FALSE(answerer.Texts().empty());
            EXPECT_EQ(answerer.Texts().back(), c.message);
            if (silent) {
                EXPECT_EQ(dialog_->dialogState(), 2) << "the job ends";
                EXPECT_FALSE(::IsWindow(window));
            } else {
                ExpectWaiting(c.path);
            }
        }
    }
}

// Once accepted, the choices are the job's: their controls are locked, and a click that a
// message brings them anyway is undone.
TEST_F(CreateButton, ChoicesAreLockedOnceAccepted) {
    const std::wstring path = folder_.File(L"kept.pdf");
    MakePdf(path);
    Open(L"Job");
    Click(hwnd(), 1021);
    Type(hwnd(), 1011, path);
    Type(hwnd(), 1012, L"pw");
    Type(hwnd(), 1013, L"pw");
    Click(hwnd(), 1020);
    Click(hwnd(), 1);
    ExpectAccepted(path);
    // Every choice control, the password boxes included, must be disabled.
    const int choices[] = {1014, 1015, 1032, 1033, 1022, 1021, 1017, 1020, 1034, 1012, 1013};
    for (int id : choices) EXPECT_FALSE(Enabled(hwnd(), id)) << id;
    EXPECT_TRUE(::GetWindowLongW(::GetDlgItem(hwnd(), 1011), GWL_STYLE) & ES_READONLY);
    // Each attempt targets the opposite of what was chosen. The checks below show that the
    // original choices remain.
    for (int id : {1014, 1021, 1033, 1022, 1017, 1034}) TryToChange(hwnd(), id);
    // Text put into the read-only name box and an emptied password box must not reach the values
    // checked below.
    Type(hwnd(), 1011, L"elsewhere.pdf");
    Type(hwnd(), 1012, L"");
    for (int id : {1015, 1032, 1022, 1021, 1020}) EXPECT_TRUE(Checked(hwnd(), id)) << id;
    for (int id : {1014, 1033, 1017, 1034}) EXPECT_FALSE(Checked(hwnd(), id)) << id;
    EXPECT_TRUE(dialog_->appendToFile());
    EXPECT_TRUE(dialog_->printInColor());
    EXPECT_EQ(dialog_->encryptionMode(), 1020);
    EXPECT_EQ(dialog_->password(), L"pw");
    EXPECT_EQ(dialog_->fileName(), path);
    EXPECT_EQ(dialog_->outputPath(), path);
    EXPECT_FALSE(Enabled(hwnd(), 1)) << "Create stays off";
}

// Drives the system's Save As dialog from another thread: types `name` and confirms, or
// cancels when `name` is empty. Returns what the dialog offered as the file name.
class SaveAsDriver {
public:
    // thread_ is declared last, so watchForRefusal_, name_ and the public results are initialised
    // before Run starts on the new thread.
    explicit SaveAsDriver(std::wstring name, bool watchForRefusal = false)
        : watchForRefusal_(watchForRefusal), name_(std::move(name)), thread_([this] { Run(); }) {}
    // Joining means that leaving the test's block waits until Run is done.
    ~SaveAsDriver() { thread_.join(); }
    std::wstring offered;
    bool seen = false;
    bool refused = false;  // a message box came up over it

private:
    // A visible dialog-class window of this process: the Save As dialog (it has the file name
    // box) or a message box (it has not).
    struct Search {
        bool saveAs;
        HWND found;
    };
    // EnumWindows callback: returning FALSE stops the walk at the first match.
    static BOOL CALLBACK Match(HWND window, LPARAM search) {
        auto* s = reinterpret_cast<Search*>(search);
        wchar_t className[16] = L"";
        ::GetClassNameW(window, className, 16);
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        // Whether a file name box is present tells the Save As dialog from a message box, and
        // saveAs picks which of the two is wanted.
        if (process == ::GetCurrentProcessId() && ::lstrcmpW(className, L"#32770") == 0 &&
            ::IsWindowVisible(window) &&
            (::GetDlgItem(window, kFileNameBox) != nullptr) == s->saveAs) {
            s->found = window;
            return FALSE;
        }
        return TRUE;
    }
    static HWND Find(bool saveAs) {
        Search search{saveAs, nullptr};
        ::EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    static HWND FindSaveAs() {
        // Polls every 20 ms for up to 10 seconds. Unsigned subtraction keeps the elapsed time
        // right across a tick-count wrap.
        for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 10000; ::Sleep(20)) {
            if (HWND box = Find(true)) return box;
        }
        return nullptr;
    }
    static constexpr int kFileNameBox = 0x47c;  // the file name combo box of the Save As dialog
    void Run() {
        HWND box = FindSaveAs();
        // No Save As dialog in time leaves seen false, and the test's assertion fails.
        if (box == nullptr) return;
        seen = true;
        HWND nameBox = ::GetDlgItem(box, kFileNameBox);
        wchar_t text[MAX_PATH] = L"";
        ::GetWindowTextW(nameBox, text, MAX_PATH);
        // Read before anything is typed, so offered is the name the dialog proposed.
        offered = text;
        if (name_.empty()) {
            ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return;
        }
        ::SendMessageW(nameBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name_.c_str()));
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        if (!watchForRefusal_) return;
        // A refusal is a message box, over the Save As dialog or after it: answer it, and
        // cancel a Save As dialog still open.
        for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 3000; ::Sleep(20)) {
            HWND message = Find(false);
            if (message == nullptr) continue;
            refused = true;
            ::PostMessageW(message, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            ::Sleep(200);
            if (::IsWindow(box))
                ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return;
        }
    }
    bool watchForRefusal_;
    std::wstring name_;
    std::thread thread_;
};

TEST_F(CreateButton, BrowseThroughTheSaveAsDialog) {
    Open(L"Job");
    Type(hwnd(), 1011, folder_.File(L"start.pdf"));
    {
        SaveAsDriver driver(folder_.File(L"chosen.pdf"));
        Click(hwnd(), 1003);
        ASSERT_TRUE(driver.seen);
        // The typed path's stem is offered: start.pdf appears as start.
        EXPECT_EQ(driver.offered, L"start");
    }
    EXPECT_EQ(TextOf(hwnd(), 1011), folder_.File(L"chosen.pdf"));
    EXPECT_EQ(dialog_->fileName(), folder_.File(L"chosen.pdf"));
    EXPECT_TRUE(Enabled(hwnd(), 1));
    {
        SaveAsDriver driver(L"");
        // An empty name makes the driver cancel the Save As dialog.
        Click(hwnd(), 1003);
        ASSERT_TRUE(driver.seen);
    }
    EXPECT_EQ(TextOf(hwnd(), 1011), folder_.File(L"chosen.pdf")) << "cancel changes nothing";

    // In append mode only an existing file is taken.
    Click(hwnd(), 1021);
    {
        // After 1021 is clicked, a name that does not exist draws a message box. The driver
        // answers it and cancels the Save As dialog, and the typed path is kept.
        SaveAsDriver driver(folder_.File(L"absent.pdf"), true);
        Click(hwnd(), 1003);
        ASSERT_TRUE(driver.seen);
        EXPECT_TRUE(driver.refused);
    }
    EXPECT_EQ(TextOf(hwnd(), 1011), folder_.File(L"chosen.pdf"));
}

}  // namespace
}  // namespace dialog_test
