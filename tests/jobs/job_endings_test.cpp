// Every way a print job can end, through a running Pellacor's pipe and window: its driver going
// away, its user answering while other dialogs or message boxes are open, messages it should
// ignore, no pages at all, and Pellacor itself ending. Whatever the ending, the job's temporary
// files go, no PDF is written, and a file that was there before stays as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "res/destination_ids.h"
#include "tests/imaging/test_images.h"
#include "tests/jobs/job_fixture.h"

namespace jobs_test {
namespace {

using namespace std::chrono_literals;
using testing_support::LaunchedPellacor;
using testing_support::WaitForExit;

constexpr UINT kSilentRun = WM_USER + 104;
const std::string kEarlier = "the user's earlier file, not a PDF";

// `name` in `folder`, holding the user's earlier file.
std::wstring WriteEarlier(const TempFolder& folder, const wchar_t* name = L"earlier.pdf") {
    const std::wstring path = folder.File(name);
    testimg::WriteFile(path, std::vector<uint8_t>(kEarlier.begin(), kEarlier.end()));
    return path;
}

// Starts a job on `driver` and gives it one page; `id` receives the job's id.
void StartWithAPage(Driver& driver, const TempFolder& folder, const wchar_t* name, int32_t& id) {
    id = driver.Start(name);
    ASSERT_GT(id, 0);
    const std::wstring page = folder.File(L"page.bmp");
    WritePage(page);
    ASSERT_EQ(driver.Page(id, page), CMD_ADD_PAGE);
}

// Ends Pellacor as a task manager would: nothing of it runs after this point.
void Kill(LaunchedPellacor& pellacor) {
    const fw::UniqueKernelHandle killer(
        ::OpenProcess(PROCESS_TERMINATE, FALSE, pellacor.process().id));
    ASSERT_TRUE(killer && ::TerminateProcess(killer.get(), 9));
    WaitForExit(pellacor.process(), 5000);
}

// The names of the files in `folder`.
std::set<std::wstring> Names(const TempFolder& folder) {
    std::set<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.insert(entry.path().filename().wstring());
    return names;
}

// The names in the temporary folder that start with "CLP", without their extensions.
std::set<std::wstring> TempStems() {
    std::set<std::wstring> stems;
    for (const std::wstring& name : TempFiles(L"CLP"))
        stems.insert(name.substr(0, name.find(L'.')));
    return stems;
}

// A message box of `processId` captioned `caption`, or null after `ms`.
HWND WaitForBox(DWORD processId, const wchar_t* caption, DWORD ms = 5000) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND hwnd = ::FindWindowExW(nullptr, nullptr, L"#32770", caption); hwnd != nullptr;
                 hwnd = ::FindWindowExW(nullptr, hwnd, L"#32770", caption)) {
                DWORD owner = 0;
                ::GetWindowThreadProcessId(hwnd, &owner);
                if (owner == processId && ::IsWindowVisible(hwnd)) found = hwnd;
            }
            return found != nullptr;
        },
        ms);
    return found;
}

using JobEndings = JobTest;

// A driver that goes mid-job, before or after its user answered, takes its job with it; a job of
// another connection carries on and cannot be reached from another connection.
TEST_F(JobEndings, DriverThatGoesEndsItsJob) {
    enum When { kWaitingForTheUser, kAfterAPageInteractive, kAfterAPageSilent };
    for (When when : {kWaitingForTheUser, kAfterAPageInteractive, kAfterAPageSilent}) {
        SCOPED_TRACE(when);
        TempFolder folder;
        const std::wstring earlier = WriteEarlier(folder);
        const std::wstring otherPdf = folder.File(L"other.pdf");
        const std::wstring pages[] = {folder.File(L"1.bmp"), folder.File(L"2.bmp"),
                                      folder.File(L"3.bmp")};
        for (const std::wstring& page : pages) WritePage(page);

        SetSilent(otherPdf);
        Driver other;
        const int32_t otherId = other.Start(L"other");
        ASSERT_GT(otherId, 0);
        ASSERT_EQ(other.Page(otherId, pages[0]), CMD_ADD_PAGE);
        const HWND othersDialog = WaitForSilentDialog(processId());
        const std::set<std::wstring> othersFiles = TempStems();

        Driver gone;
        HWND dialog = nullptr;
        std::thread waiting;
        if (when == kAfterAPageSilent) {
            SetSilent(earlier);
            const int32_t id = gone.Start(L"gone");
            ASSERT_GT(id, 0);
            dialog = WaitForSilentDialog(processId(), othersDialog);
            ASSERT_EQ(gone.Page(id, pages[1]), CMD_ADD_PAGE);
            EXPECT_EQ(other.Page(id, pages[2]), 0) << "a job answers its own connection only";
        } else if (when == kAfterAPageInteractive) {
            SetSetting(L"SilentMode", L"No");
            const int32_t id = StartAnswered(
                gone, L"gone", [&](HWND d) { Accept(d, folder.File(L"new.pdf")); }, &dialog);
            ASSERT_GT(id, 0);
            ASSERT_EQ(gone.Page(id, pages[1]), CMD_ADD_PAGE);
        } else {
            SetSetting(L"SilentMode", L"No");
            waiting = std::thread([&] { gone.Start(L"gone"); });
            dialog = Dialog();
        }
        ASSERT_NE(dialog, nullptr);
        if (when != kWaitingForTheUser) {
            EXPECT_NE(TempStems(), othersFiles) << "the job has files of its own";
        }
        gone.Close();
        if (waiting.joinable()) waiting.join();

        EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(dialog); }, 3000)) << "the dialog closes";
        EXPECT_TRUE(::IsWindow(othersDialog));
        EXPECT_TRUE(WaitUntil([&] { return TempStems() == othersFiles; }, 3000))
            << "the job's temporary files go, the other job's stay";
        EXPECT_EQ(Bytes(earlier), kEarlier);
        EXPECT_EQ(TempFiles(L"CLP").size(), 2u) << "the other job's placeholder and page image";

        ASSERT_EQ(other.Page(otherId, pages[2]), CMD_ADD_PAGE);
        EXPECT_EQ(other.End(otherId), CMD_ENDDOC);
        EXPECT_TRUE(FileExists(otherPdf));
        EXPECT_TRUE(TempFiles(L"CLP").empty());
        EXPECT_EQ(Bytes(earlier), kEarlier);
        EXPECT_FALSE(FileExists(folder.File(L"new.pdf")));
    }
}

// The user who answers first gets the first reply, whatever else is open: another job's dialog
// still waiting, or another job's message box.
TEST_F(JobEndings, AnsweredJobDoesNotWaitBehindAnother) {
    TempFolder folder;
    {
        Driver first, second;
        std::future<int32_t> firstId =
            std::async(std::launch::async, [&] { return first.Start(L"a"); });
        HWND firstDialog = Dialog();
        ASSERT_NE(firstDialog, nullptr);
        std::future<int32_t> secondId =
            std::async(std::launch::async, [&] { return second.Start(L"b"); });
        HWND secondDialog = Dialog(firstDialog);
        ASSERT_NE(secondDialog, nullptr);

        Accept(firstDialog, folder.File(L"a.pdf"));
        ASSERT_EQ(firstId.wait_for(5s), std::future_status::ready) << "held by the second dialog";
        EXPECT_GT(firstId.get(), 0);
        EXPECT_TRUE(::IsWindowVisible(secondDialog));
        EXPECT_EQ(secondId.wait_for(0s), std::future_status::timeout);
        Click(secondDialog, IDCANCEL);
        ASSERT_EQ(secondId.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(secondId.get(), 0);
    }
    {
        // The first job's user is asked whether to replace a file; meanwhile a second job starts
        // and is answered: its reply does not wait for the question.
        boxes_.reset();
        const std::wstring existing = WriteEarlier(folder, L"existing.pdf");
        Driver first, second;
        std::future<int32_t> firstId =
            std::async(std::launch::async, [&] { return first.Start(L"c"); });
        HWND firstDialog = Dialog();
        ASSERT_NE(firstDialog, nullptr);
        Type(firstDialog, IDC_FILE_NAME, existing);
        ::PostMessageW(::GetDlgItem(firstDialog, IDOK), BM_CLICK, 0, 0);
        HWND question = WaitForBox(processId(), L"Save to Disk");
        ASSERT_NE(question, nullptr);

        std::future<int32_t> secondId =
            std::async(std::launch::async, [&] { return second.Start(L"d"); });
        HWND secondDialog = Dialog(firstDialog);
        ASSERT_NE(secondDialog, nullptr);
        Accept(secondDialog, folder.File(L"d.pdf"));
        ASSERT_EQ(secondId.wait_for(5s), std::future_status::ready) << "held by the message box";
        EXPECT_GT(secondId.get(), 0);
        EXPECT_TRUE(::IsWindow(question));
        EXPECT_EQ(firstId.wait_for(0s), std::future_status::timeout);

        ::PostMessageW(question, WM_COMMAND, IDYES, 0);
        ASSERT_EQ(firstId.wait_for(5s), std::future_status::ready);
        EXPECT_GT(firstId.get(), 0);
    }
}

// UM_SILENTRUN, which any program can post, changes nothing of a job already accepted or of a
// dialog that waits for its user.
TEST_F(JobEndings, SilentRunIsIgnoredOnceAJobIsAcceptedOrByAUsersDialog) {
    TempFolder folder;
    const std::wstring pdf = folder.File(L"silent.pdf");
    SetSilent(pdf);
    Driver silent;
    const int32_t id = silent.Start(L"silent");
    ASSERT_GT(id, 0);
    HWND hidden = WaitForSilentDialog(processId());
    ASSERT_NE(hidden, nullptr);
    const std::vector<std::wstring> reserved = TempFiles(L"CLP");
    SetSilent(folder.File(L"elsewhere.pdf"));
    ::SendMessageW(hidden, kSilentRun, 0, 0);
    EXPECT_EQ(TempFiles(L"CLP"), reserved) << "no new temporary name";

    SetSetting(L"SilentMode", L"No");
    Driver interactive;
    int32_t waitingId = -1;
    HWND dialog = nullptr;
    waitingId = StartAnswered(interactive, L"interactive", [&](HWND d) {
        dialog = d;
        Type(d, IDC_FILE_NAME, folder.File(L"interactive.pdf"));
        ::SendMessageW(d, kSilentRun, 0, 0);
        EXPECT_TRUE(::IsWindowVisible(d)) << "still waiting for its user";
        EXPECT_EQ(TempFiles(L"CLP"), reserved);
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(waitingId, 0);

    const std::wstring page = folder.File(L"page.bmp");
    WritePage(page);
    ASSERT_EQ(silent.Page(id, page), CMD_ADD_PAGE);
    EXPECT_EQ(silent.End(id), CMD_ENDDOC);
    EXPECT_TRUE(FileExists(pdf)) << "where it was accepted to go";
    EXPECT_FALSE(FileExists(folder.File(L"elsewhere.pdf")));
    EXPECT_FALSE(FileExists(folder.File(L"interactive.pdf")));
    EXPECT_TRUE(TempFiles(L"CLP").empty());
}

// A job without pages writes nothing and shows nothing; its end answers 0.
TEST_F(JobEndings, EmptySilentJobWritesNothing) {
    TempFolder folder;
    const std::wstring pdf = folder.File(L"empty.pdf");
    SetSilent(pdf);
    Driver driver;
    const int32_t id = driver.Start(L"empty");
    ASSERT_GT(id, 0);
    EXPECT_EQ(driver.End(id), 0);
    EXPECT_TRUE(boxes_->Texts().empty());
    EXPECT_FALSE(FileExists(pdf));
    EXPECT_TRUE(TempFiles(L"CLP").empty());
}

// Jobs accepted back to back have names of their own, and keep them to their ends.
TEST_F(JobEndings, JobsKeepTheirOwnTemporaryNames) {
    TempFolder folder;
    SetSilent(folder.File(L"a.pdf"));
    Driver a, b;
    const int32_t idA = a.Start(L"a");
    const std::set<std::wstring> stemsA = TempStems();
    SetSilent(folder.File(L"b.pdf"));
    const int32_t idB = b.Start(L"b");
    ASSERT_GT(idA, 0);
    ASSERT_GT(idB, 0);
    const std::set<std::wstring> both = TempStems();
    ASSERT_EQ(stemsA.size(), 1u);
    ASSERT_EQ(both.size(), 2u);
    const std::wstring page = folder.File(L"page.bmp");
    for (Driver* driver : {&a, &b}) {
        WritePage(page);
        ASSERT_EQ(driver->Page(driver == &a ? idA : idB, page), CMD_ADD_PAGE);
    }
    EXPECT_EQ(TempStems(), both);
    EXPECT_EQ(TempFiles(L"CLP").size(), 4u) << "a placeholder and a page image each";
    ASSERT_EQ(a.End(idA), CMD_ENDDOC);
    std::set<std::wstring> left = both;
    left.erase(*stemsA.begin());
    EXPECT_EQ(TempStems(), left) << "b keeps its name";
    ASSERT_EQ(b.End(idB), CMD_ENDDOC);
    EXPECT_TRUE(TempFiles(L"CLP").empty());
}

// However Pellacor ends, open jobs end first: an accepted job mid-way and a job waiting for its
// user leave no temporary file and write no PDF.
TEST(PellacorEnding, EveryEndingEndsOpenJobsFirst) {
    struct Case {
        const char* way;
        void (*end)(LaunchedPellacor&);
    } cases[] = {
        {"WM_CLOSE", [](LaunchedPellacor& p) { ::PostMessageW(p.window(), WM_CLOSE, 0, 0); }},
        {"ID_APP_EXIT",
         [](LaunchedPellacor& p) { ::PostMessageW(p.window(), WM_COMMAND, 0xE141, 0); }},
        {"WM_QUIT", [](LaunchedPellacor& p) { ::PostMessageW(p.window(), WM_QUIT, 0, 0); }},
        {"parent gone", [](LaunchedPellacor& p) { EXPECT_TRUE(p.LeaveParent()); }},
        {"end of session",
         [](LaunchedPellacor& p) {
             DWORD_PTR answer = 0;
             ::SendMessageTimeoutW(p.window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                   SMTO_NORMAL, 5000, &answer);
             EXPECT_EQ(answer, TRUE) << "nothing holds the session up";
             ::SendMessageTimeoutW(p.window(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                   5000, &answer);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        ClearSettings();
        TempFolder folder;
        const std::wstring earlier = WriteEarlier(folder);
        SetSilent(earlier);
        LaunchedPellacor pellacor;
        ASSERT_NE(pellacor.window(), nullptr);
        Driver accepted, waiting;
        int32_t id = 0;
        ASSERT_NO_FATAL_FAILURE(StartWithAPage(accepted, folder, L"accepted", id));
        SetSetting(L"SilentMode", L"No");
        std::thread user([&] { waiting.Start(L"waiting"); });
        ASSERT_NE(testing_support::WaitForDestinationDialog(pellacor.process().id), nullptr);
        ASSERT_EQ(TempFiles(L"CLP").size(), 2u);

        c.end(pellacor);
        EXPECT_EQ(WaitForExit(pellacor.process(), 5000), 0);
        user.join();
        EXPECT_TRUE(TempFiles(L"CLP").empty());
        EXPECT_EQ(Bytes(earlier), kEarlier);
    }
}

// The end's reply comes before Pellacor frees the document and destroys the dialog: killed the
// moment the driver has it, Pellacor leaves the new PDF whole in the place of the earlier file,
// and no temporary file, here or beside the PDF.
TEST(PellacorEnding, KilledOnceTheEndIsAnsweredLeavesTheSavedPdfAndNoTemporaryFile) {
    ClearSettings();
    TempFolder folder;
    const std::wstring earlier = WriteEarlier(folder);
    SetSilent(earlier);
    LaunchedPellacor pellacor;
    ASSERT_NE(pellacor.window(), nullptr);
    Driver driver;
    int32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithAPage(driver, folder, L"killed", id));
    ASSERT_EQ(driver.End(id), CMD_ENDDOC);
    ASSERT_NO_FATAL_FAILURE(Kill(pellacor));

    const std::string saved = Bytes(earlier);
    EXPECT_EQ(saved.compare(0, 5, "%PDF-"), 0) << "the new PDF in the earlier file's place";
    EXPECT_NE(saved.rfind("%%EOF"), std::string::npos) << "and whole";
    EXPECT_TRUE(TempFiles(L"CLP").empty());
    EXPECT_EQ(Names(folder), (std::set<std::wstring>{L"earlier.pdf"}))
        << "no save in progress left, the driver's page deleted";
}

// Killed with a page imaged, its page image held open: the earlier file is as it was, no PDF or
// save in progress is beside it, and what the job left in the temporary folder (its placeholder
// and page image) is held by nobody, so it can be deleted.
TEST(PellacorEnding, KilledWithAPageImagedLeavesTheEarlierFileAsItWas) {
    ClearSettings();
    TempFolder folder;
    const std::wstring earlier = WriteEarlier(folder);
    SetSilent(earlier);
    LaunchedPellacor pellacor;
    ASSERT_NE(pellacor.window(), nullptr);
    Driver driver;
    int32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithAPage(driver, folder, L"killed", id));
    ASSERT_EQ(TempFiles(L"CLP").size(), 2u) << "the placeholder and the page image";
    ASSERT_NO_FATAL_FAILURE(Kill(pellacor));

    EXPECT_EQ(Bytes(earlier), kEarlier);
    EXPECT_EQ(Names(folder), (std::set<std::wstring>{L"earlier.pdf"}));
    wchar_t temp[MAX_PATH + 1] = L"";
    ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
    for (const std::wstring& name : TempFiles(L"CLP"))
        EXPECT_TRUE(::DeleteFileW((std::wstring(temp) + name).c_str())) << "held: " << name;
    EXPECT_TRUE(TempFiles(L"CLP").empty());
}

}  // namespace
}  // namespace jobs_test
