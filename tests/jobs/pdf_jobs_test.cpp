// Whole print jobs through a running Pellacor, as the driver and the user send them. What can be
// seen from here (replies, files, settings, message boxes) is checked here; each saved PDF is
// left, with what it should hold, in the folder PELLACOR_JOB_OUT names, for the host's qpdf and
// poppler tools (run_checks.sh).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "res/destination_ids.h"
#include "tests/imaging/test_images.h"
#include "tests/jobs/job_fixture.h"

namespace jobs_test {
namespace {

using testimg::Rgb;

// A page picture of 2 x 1.5 inches at 300 dpi: smaller than any paper, so its edges show.
constexpr int kPageWidth = 600, kPageHeight = 440;

// Two lower-case hex digits per channel plus the null fill 7 of 8 characters: kRed {200, 30, 30}
// gives "c81e1e".
std::string Hex(Rgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

std::string Narrow(const std::wstring& text) {
    // Each wide character is cut to one byte, which keeps the ASCII file names used here readable.
    return std::string(text.begin(), text.end());
}

class PdfJobs : public JobTest {
protected:
    PdfJobs() {
        wchar_t out[MAX_PATH] = L"";
        // When the variable is set, Output puts every PDF there for the host's checks; otherwise
        // PDFs stay in scratch_.
        if (::GetEnvironmentVariableW(L"PELLACOR_JOB_OUT", out, MAX_PATH) > 0) out_ = out;
    }

    // TearDown runs after each test body, including one that stopped at a failed ASSERT.
    void TearDown() override {
        // Whatever way a job ended, its temporary image went with it.
        EXPECT_TRUE(TempFiles(L"CLP").empty());
    }

    // Where a PDF goes: the checked folder when there is one.
    std::wstring Output(const std::wstring& name) const {
        // Output(L"") gives the folder with a trailing backslash, which is the form RecentPath is
        // compared with later.
        return (out_.empty() ? scratch_.path() : out_) + L"\\" + name;
    }

    // What the PDF `name` must hold, for the host's checks.
    void Expect(const std::wstring& name, const std::string& what) {
        ASSERT_TRUE(FileExists(Output(name))) << Narrow(name);
        if (out_.empty()) return;
        // Append mode lets every test of a run add its line to one expect.txt, e.g. "file=mono.pdf
        // pages=1 image=600x440 ...".
        FILE* file = _wfopen((out_ + L"\\expect.txt").c_str(), L"a");
        ASSERT_NE(file, nullptr);
        std::fprintf(file, "file=%s %s\n", Narrow(name).c_str(), what.c_str());
        std::fclose(file);
    }

    // A page file as the driver writes it: `colour` with a fine grain of thousands of shades
    // around it, so that it stays a full-colour picture and its average is `colour`.
    std::wstring Page(const std::wstring& name, Rgb colour, int width = kPageWidth,
                      int height = kPageHeight) {
        std::wstring path = scratch_.File(name + L".bmp");
        testimg::BmpLayout layout;
        layout.width = width;
        layout.height = height;
        // Each channel is clamped to 0..255, so the black page's negative offsets all become 0.
        auto shade = [](int base, int offset) {
            return static_cast<uint8_t>(std::min(255, std::max(0, base + offset)));
        };
        // Red varies with x by -8..7, green with y by -8..7 and blue by -4..3 over 16-pixel
        // blocks: for kRed at x = 3, red is 200 + (3 - 8) = 195.
        auto grain = [colour, shade](int x, int y) {
            return Rgb{shade(colour.r, x % 16 - 8), shade(colour.g, y % 16 - 8),
                       shade(colour.b, (x / 16 + y / 16) % 8 - 4)};
        };
        testimg::WriteFile(path, testimg::MakeBmp(
                                     layout, [](int, int) { return 0; }, grain));
        return path;
    }

    TempFolder scratch_;
    std::wstring out_;
};

const Rgb kRed{200, 30, 30}, kGreen{30, 160, 60}, kBlue{40, 60, 200}, kOchre{210, 160, 40};

TEST_F(PdfJobs, ColourAt300Dpi) {
    SetSilent(Output(L"colour300.pdf"));
    Driver driver;
    const int32_t id = driver.Start(L"colour");
    ASSERT_NE(id, 0);
    EXPECT_EQ(driver.Page(id, Page(L"a", kRed)), CMD_ADD_PAGE);
    EXPECT_EQ(driver.Page(id, Page(L"b", kBlue)), CMD_ADD_PAGE);
    EXPECT_EQ(driver.End(id), CMD_ENDDOC) << "a saved PDF is a finished job";
    // 600 x 440 pixels at 300 dpi is 2 x 1.4667 inches, so 600 / 300 * 72 = 144 and 440 / 300 * 72
    // = 105.6 points on a 612 x 792 Letter page.
    Expect(L"colour300.pdf",
           "pages=2 size=612x792 image=600x440 color=rgb bpc=8 ppi=300 extent=144x105.6 "
           "colours=" +
               Hex(kRed) + "," + Hex(kBlue));
}

TEST_F(PdfJobs, BlackAndWhiteFromTheDriversColourMode) {
    SetSilent(Output(L"mono.pdf"));
    Driver driver;
    // The colour mode rides in the start packet; End's reply is not checked here, only the file it
    // leaves.
    const int32_t id = driver.Start(L"mono", kColorModeMonochrome);
    ASSERT_NE(id, 0);
    EXPECT_EQ(driver.Page(id, Page(L"a", Rgb{0, 0, 0})), CMD_ADD_PAGE);
    driver.End(id);
    Expect(L"mono.pdf", "pages=1 image=600x440 color=gray bpc=1 ppi=300 colours=000000");
}

TEST_F(PdfJobs, PaperFromTheFormNameAndOrientation) {
    SetSilent(Output(L"forms.pdf"));
    Driver driver;
    const int32_t id = driver.Start(L"forms");
    ASSERT_NE(id, 0);
    EXPECT_EQ(driver.Page(id, Page(L"a", kRed), L"Letter", 1), CMD_ADD_PAGE);
    // Landscape swaps the paper's sides: Letter 612 x 792 becomes 792 x 612, and A4 595 x 842
    // becomes 842 x 595.
    EXPECT_EQ(driver.Page(id, Page(L"b", kGreen), L"Letter", kOrientationLandscape), CMD_ADD_PAGE);
    EXPECT_EQ(driver.Page(id, Page(L"c", kBlue), L"A4", 1), CMD_ADD_PAGE);
    EXPECT_EQ(driver.Page(id, Page(L"d", kOchre), L"A4", kOrientationLandscape), CMD_ADD_PAGE);
    driver.End(id);
    Expect(L"forms.pdf", "pages=4 size=612x792,792x612,595x842,842x595 colours=" + Hex(kRed) + "," +
                             Hex(kGreen) + "," + Hex(kBlue) + "," + Hex(kOchre));
}

TEST_F(PdfJobs, AppendKeepsPagesInOrderAndAMissingFileTakesTheNewPagesAlone) {
    SetSilent(Output(L"append.pdf"));
    Driver driver;
    int32_t id = driver.Start(L"first");
    ASSERT_NE(id, 0);
    EXPECT_EQ(driver.Page(id, Page(L"a", kRed)), CMD_ADD_PAGE);
    EXPECT_EQ(driver.Page(id, Page(L"b", kGreen)), CMD_ADD_PAGE);
    driver.End(id);

    // Turned on only after the first job, so that job wrote a new file and the second adds its
    // pages after the first two.
    SetSetting(L"SilentAppendToFile", L"Yes");
    id = driver.Start(L"second");
    ASSERT_NE(id, 0);
    EXPECT_EQ(driver.Page(id, Page(L"c", kBlue)), CMD_ADD_PAGE);
    EXPECT_EQ(driver.Page(id, Page(L"d", kOchre)), CMD_ADD_PAGE);
    driver.End(id);
    Expect(L"append.pdf", "pages=4 colours=" + Hex(kRed) + "," + Hex(kGreen) + "," + Hex(kBlue) +
                              "," + Hex(kOchre));

    // Append stays Yes; the new path does not exist yet, so this job's page becomes a file of its
    // own.
    SetSetting(L"SilentFilePathName", Output(L"append-missing.pdf"));
    id = driver.Start(L"third");
    ASSERT_NE(id, 0);
    EXPECT_EQ(driver.Page(id, Page(L"e", kGreen)), CMD_ADD_PAGE);
    driver.End(id);
    Expect(L"append-missing.pdf", "pages=1 colours=" + Hex(kGreen));
}

TEST_F(PdfJobs, FourJobsAtOnceKeepTheirOwnPages) {
    constexpr int kJobs = 4, kPages = 3;
    Driver drivers[kJobs];
    int32_t ids[kJobs];
    // Each job and page has its own colour: job 0 page 0 is {30, 40, 220} and job 3 page 2 is
    // {210, 200, 70}.
    auto colour = [](int job, int page) {
        return Rgb{static_cast<uint8_t>(30 + 60 * job), static_cast<uint8_t>(40 + 80 * page),
                   static_cast<uint8_t>(220 - 50 * job)};
    };
    for (int j = 0; j < kJobs; ++j) {
        // The silent destination is read when a job starts: each job has its own file.
        SetSilent(Output(L"job" + std::to_wstring(j) + L".pdf"));
        ids[j] = drivers[j].Start(L"job " + std::to_wstring(j));
        ASSERT_NE(ids[j], 0);
    }
    // Pages go round the jobs in turn, so each job's pages are interleaved with the others' on the
    // Pellacor side.
    for (int p = 0; p < kPages; ++p)
        for (int j = 0; j < kJobs; ++j)
            EXPECT_EQ(
                drivers[j].Page(ids[j], Page(L"j" + std::to_wstring(j) + L"p" + std::to_wstring(p),
                                             colour(j, p))),
                CMD_ADD_PAGE);
    // Jobs end in the reverse of their start order.
    for (int j = kJobs - 1; j >= 0; --j) drivers[j].End(ids[j]);
    for (int j = 0; j < kJobs; ++j) {
        std::string colours;
        // For job 0 this gives "1e28dc,1e78dc,1ec8dc".
        for (int p = 0; p < kPages; ++p) colours += (p ? "," : "") + Hex(colour(j, p));
        Expect(L"job" + std::to_wstring(j) + L".pdf", "pages=3 colours=" + colours);
    }
}

// The user types the name, chooses 75 dpi, Create; the pages come, the job ends.
TEST_F(PdfJobs, InteractiveJobAt75DpiStoresTheChoices) {
    Driver driver;
    HWND dialog = nullptr;
    const int32_t id = StartAnswered(
        driver, L"interactive",
        [&](HWND d) {
            // The resolution is chosen before Accept, because Accept's click ends the dialog's
            // questions.
            Click(d, IDC_RES_75);
            Accept(d, Output(L"interactive.pdf"));
        },
        &dialog);
    ASSERT_NE(id, 0);
    EXPECT_EQ(driver.Page(id, Page(L"a", kGreen)), CMD_ADD_PAGE);
    driver.End(id);
    // Checked right after End returns: the dialog must already be hidden by then, while its
    // destruction may come up to 3 seconds later.
    EXPECT_FALSE(::IsWindowVisible(dialog)) << "off the screen when the driver hears of the end";
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(dialog); }, 3000)) << "and gone";
    // 150 x 110 pixels at 75 dpi: the same 2 x 1.47 inches on paper as at 300 dpi.
    Expect(L"interactive.pdf",
           "pages=1 image=150x110 ppi=75 extent=144x105.6 colours=" + Hex(kGreen));
    std::wstring folder = Output(L"");
    EXPECT_EQ(ReadSetting(L"RecentPath"), folder);
    EXPECT_EQ(ReadNumberSetting(L"LastOutputMode"), 1015u);
    EXPECT_EQ(ReadNumberSetting(L"LastOutputRes"), 1033u);
    EXPECT_EQ(ReadNumberSetting(L"LastEncrypttMode"), 1017u);
}

TEST_F(PdfJobs, EncryptionOpensOnlyWithThePassword) {
    struct Case {
        const wchar_t* file;
        int strength;
        const char* revision;
    } cases[] = {{L"rc4-40.pdf", IDC_ENCRYPT_40, "2"}, {L"rc4-128.pdf", IDC_ENCRYPT_128, "3"}};
    for (const Case& c : cases) {
        Driver driver;
        const int32_t id = StartAnswered(driver, L"secret", [&](HWND dialog) {
            // The same password goes in both boxes so that the confirmation matches.
            Type(dialog, IDC_PASSWORD, L"hush7");
            Type(dialog, IDC_PASSWORD_CONFIRM, L"hush7");
            Click(dialog, c.strength);
            Accept(dialog, Output(c.file));
        });
        ASSERT_NE(id, 0);
        EXPECT_EQ(driver.Page(id, Page(L"a", kBlue)), CMD_ADD_PAGE);
        driver.End(id);
        Expect(c.file, std::string("pages=1 password=hush7 encrypt=") + c.revision +
                           " colours=" + Hex(kBlue));
        // The stored value is the id of the radio button that was clicked.
        EXPECT_EQ(ReadNumberSetting(L"LastEncrypttMode"), static_cast<DWORD>(c.strength));
    }
}

TEST_F(PdfJobs, CancelBetweenPagesEndsTheJobAtOnce) {
    Driver driver;
    const std::wstring pdf = Output(L"cancelled.pdf");
    HWND dialog = nullptr;
    const int32_t id = StartAnswered(
        driver, L"cancelled", [&](HWND d) { Accept(d, pdf); }, &dialog);
    ASSERT_NE(id, 0);
    const std::wstring pages[] = {Page(L"a", kRed), Page(L"b", kGreen)};
    EXPECT_EQ(driver.Page(id, pages[0]), CMD_ADD_PAGE);
    // Click sends rather than posts, so the cancel has been handled when it returns and the dialog
    // can be checked at once.
    Click(dialog, IDCANCEL);  // no page in hand: the job ends here
    EXPECT_FALSE(::IsWindow(dialog));
    EXPECT_EQ(driver.Page(id, pages[1]), 0);
    EXPECT_EQ(driver.End(id), 0);
    EXPECT_FALSE(FileExists(pdf));
    // The first page file was handed to the job and goes with it; the second was sent only after
    // the job had ended.
    EXPECT_FALSE(FileExists(pages[0]));
    EXPECT_TRUE(FileExists(pages[1]));  // never handed to a job
    EXPECT_TRUE(TempFiles(L"CLP").empty()) << "the page image, held open since the page, is gone";
}

TEST_F(PdfJobs, PageThatCannotBeLoadedEndsTheJob) {
    const std::wstring pdf = Output(L"unloadable.pdf");
    SetSilent(pdf);
    Driver driver;
    const int32_t id = driver.Start(L"unloadable");
    ASSERT_NE(id, 0);
    EXPECT_EQ(driver.Page(id, Page(L"a", kRed)), CMD_ADD_PAGE);
    const std::wstring broken = scratch_.File(L"broken.bmp");
    // Four bytes: the BM signature and nothing after it, which cannot be loaded as a page.
    testimg::WriteFile(broken, {'B', 'M', 0, 0});
    EXPECT_EQ(driver.Page(id, broken), 0);
    // Once one page fails, the job no longer exists, so even a good page is refused.
    EXPECT_EQ(driver.Page(id, Page(L"b", kGreen)), 0);  // the job is gone
    EXPECT_EQ(driver.End(id), 0);
    EXPECT_TRUE(FileExists(broken));
    EXPECT_FALSE(FileExists(pdf));
    EXPECT_TRUE(TempFiles(L"CLP").empty());
    // boxes_ answered the one message box with OK and kept its text.
    EXPECT_EQ(boxes_->Texts(), std::vector<std::wstring>{L"Unable to load driver file"});
}

TEST_F(PdfJobs, SaveThatFailsIsAnError) {
    // The folder does not exist, so the PDF can be made but not saved.
    const std::wstring pdf = scratch_.File(L"no such folder\\out.pdf");
    SetSilent(pdf);
    Driver driver;
    const int32_t id = driver.Start(L"unsaved");
    ASSERT_NE(id, 0);
    EXPECT_EQ(driver.Page(id, Page(L"a", kRed)), CMD_ADD_PAGE);
    // A failed save makes End answer 0, not CMD_ENDDOC.
    EXPECT_EQ(driver.End(id), 0);
    EXPECT_FALSE(FileExists(pdf));
    const std::vector<std::wstring> texts = boxes_->Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], L"Error saving file to PDF format");
}

}  // namespace
}  // namespace jobs_test
