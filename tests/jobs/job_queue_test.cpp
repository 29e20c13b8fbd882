// The job queue of a running Pellacor, through its pipe and its window, before any page is
// imaged: ids, cancel, refused dialogs, packets that name no ready job, WM_COPYDATA's size.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "client/pellacor_client.h"
#include "tests/imaging/test_images.h"
#include "tests/jobs/job_fixture.h"

namespace jobs_test {
namespace {

using testing_support::LoadedLibrary;
using testing_support::ProgramPath;

// While it lives, no destination dialog can be created in Pellacor's user-interface thread.
class DialogRefusal {
public:
    explicit DialogRefusal(HWND frame) {
        auto proc = library_.Export<HOOKPROC>("RefuseDestinationDialog");
        DWORD thread = ::GetWindowThreadProcessId(frame, nullptr);
        if (proc != nullptr && thread != 0)
            hook_.reset(::SetWindowsHookExW(WH_CBT, proc, library_.Handle(), thread));
    }
    explicit operator bool() const { return static_cast<bool>(hook_); }

private:
    LoadedLibrary library_{L"refuse_dialog_hook.dll"};
    fw::UniqueWindowsHook hook_;
};

using JobQueue = JobTest;

TEST_F(JobQueue, IdsFollowTheSequenceAndSilentModeIsReadForEveryJob) {
    TempFolder folder;
    SetSilent(folder.File(L"out.pdf"));
    Driver driver;
    EXPECT_EQ(driver.Start(L"one"), 41);
    EXPECT_EQ(driver.Start(L"two"), 18467);
    // Silent mode off from the next packet on: the third job asks its user.
    SetSetting(L"SilentMode", L"No");
    EXPECT_EQ(StartAnswered(driver, L"three",
                            [&](HWND dialog) { Accept(dialog, folder.File(L"three.pdf")); }),
              6334);
}

TEST_F(JobQueue, CancelledJobUsesUpItsIdAndLeavesNoJob) {
    Driver driver;
    HWND dialog = nullptr;
    EXPECT_EQ(StartAnswered(
                  driver, L"cancelled", [](HWND d) { Click(d, IDCANCEL); }, &dialog),
              0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(driver.Page(41, L"C:\\spool\\page.bmp"), 0);
    EXPECT_EQ(driver.End(41), 0);

    TempFolder folder;
    SetSilent(folder.File(L"out.pdf"));
    EXPECT_EQ(driver.Start(L"next"), 18467);
}

TEST_F(JobQueue, JobWhoseDialogCannotOpenDrawsNoId) {
    TempFolder folder;
    SetSilent(folder.File(L"out.pdf"));
    Driver driver;
    {
        DialogRefusal refusal(frame());
        ASSERT_TRUE(refusal);
        EXPECT_EQ(driver.Start(L"refused"), 0);
    }
    EXPECT_EQ(driver.Start(L"next"), 41);
}

TEST_F(JobQueue, PacketsNamingAWaitingJobFailAndLeaveItWaiting) {
    TempFolder folder;
    Driver waiting, other;
    HWND dialog = nullptr;
    const int32_t id = StartAnswered(
        waiting, L"waiting",
        [&](HWND d) {
            // A client that guesses the id the waiting job will get.
            EXPECT_EQ(other.Page(41, folder.File(L"page.bmp")), 0);
            EXPECT_EQ(other.End(41), 0);
            EXPECT_TRUE(::IsWindowVisible(d));
            Accept(d, folder.File(L"waiting.pdf"));
        },
        &dialog);
    EXPECT_EQ(id, 41);
    waiting.End(41);  // no pages: what the end answers is the dialog's business
    EXPECT_FALSE(::IsWindow(dialog));
    EXPECT_EQ(waiting.End(41), 0);
}

TEST_F(JobQueue, CopyDataRunsOnlyAWholePacket) {
    TempFolder folder;
    SetSilent(folder.File(L"out.pdf"));
    PipePacket packet = pellacor::MakePacket(CMD_STARTDOC);
    WritePacketString(packet.documentName, u"by message");
    std::vector<char> block(kPipePacketSize + 1, 0);
    std::memcpy(block.data(), &packet, sizeof packet);
    auto send = [&](size_t size) {
        COPYDATASTRUCT data{7, static_cast<DWORD>(size), block.data()};
        return ::SendMessageW(frame(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    };
    EXPECT_EQ(send(kPipePacketSize - 1), 0);
    EXPECT_EQ(send(kPipePacketSize + 1), 0);
    EXPECT_EQ(send(kPipePacketSize), 41);  // the refused ones drew no id
}

}  // namespace
}  // namespace jobs_test
