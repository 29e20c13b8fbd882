// Page imaging and PDF assembly, driven as the job queue drives a dialog: accepted (silently or
// through its controls), one ImagePage per page file, then FinishDocument. The PDFs are read back
// in process with qpdf: pages, sizes, images, placement, encryption and document information.
#include <windows.h>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "common/mail_request.h"
#include "common/messages.h"
#include "common/settings_store.h"
#include "framework/handles.h"
#include "pdf/pellacor_dlg.h"
#include "pdf/program_pdf_library.h"
#include "tests/imaging/test_images.h"
#include "tests/pdf_dialog/dialog_fixture.h"
#include "tests/support/message_box_answerer.h"
#include "version.h"

namespace dialog_test {
namespace {

namespace fs = std::filesystem;
using testing_support::MessageBoxAnswerer;

// The one message box text that every save failure in AFailedJobLeavesNothingBehind expects to
// see, exactly once per case.
constexpr const wchar_t* kSaveError = L"Error saving file to PDF format";

// One page as ReadPdf reads it back. Every field stays zero when the page has no image or its
// content does not start with the expected "q ... cm" operator, so a page without an image reports
// an imageWidth of 0.
struct PdfPage {
    double width = 0, height = 0;  // MediaBox, points
    int imageWidth = 0, imageHeight = 0, bits = 0;
    // The cm matrix scales the unit square of an image XObject, so drawnWidth and drawnHeight are
    // the image's size on paper in points, and x and y are its lower-left corner.
    double drawnWidth = 0, drawnHeight = 0, x = 0, y = 0;  // the image's cm matrix
};

struct PdfFacts {
    std::vector<PdfPage> pages;
    std::string title, producer, created;
    // The standard security handler's R value: the tests expect 2 for 40-bit, 3 for 128-bit and 6
    // for 256-bit AES.
    int revision = 0;  // of the encryption; 0 when none
};

// qpdf throws QPDFExc when the file is encrypted and `password` does not open it; a null password
// counts as none. The encryption tests depend on that throw through EXPECT_THROW.
PdfFacts ReadPdf(const std::wstring& path, const char* password = nullptr) {
    QPDF q;
    q.processFile(fs::path(path).u8string().c_str(), password);
    PdfFacts facts;
    int permissions = 0;
    // isEncrypted sets `revision` only for an encrypted file, so it is reset here and an
    // unencrypted file reports 0.
    if (!q.isEncrypted(facts.revision, permissions)) facts.revision = 0;
    // A missing /Info, or a key that is absent or not a string, gives "" through the lambda, so
    // such a title compares equal to the empty string.
    QPDFObjectHandle info = q.getTrailer().getKey("/Info");
    if (info.isDictionary()) {
        auto text = [&](const char* key) {
            QPDFObjectHandle value = info.getKey(key);
            return value.isString() ? value.getUTF8Value() : std::string();
        };
        facts.title = text("/Title");
        facts.producer = text("/Producer");
        facts.created = text("/CreationDate");
    }
    // getAllPages returns pages in document order, so the append tests see the file's earlier
    // pages before the new ones.
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(q).getAllPages()) {
        PdfPage p;
        QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
        p.width = box.urx - box.llx;
        p.height = box.ury - box.lly;
        // When a page has several images, the last one getImages yields sets these fields; the
        // pages the dialog writes are each checked against one image.
        for (auto& entry : page.getImages()) {
            QPDFObjectHandle dict = entry.second.getDict();
            p.imageWidth = dict.getKey("/Width").getIntValueAsInt();
            p.imageHeight = dict.getKey("/Height").getIntValueAsInt();
            p.bits = dict.getKey("/BitsPerComponent").getIntValueAsInt();
        }
        std::string content;
        // A page's content can be split over several streams. qpdf_dl_generalized decodes them
        // (for example Flate) before they are joined, so sscanf sees plain operators.
        for (QPDFObjectHandle& stream : page.getObjectHandle().getPageContents()) {
            auto data = stream.getStreamData(qpdf_dl_generalized);
            content.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        }
        // This matches only when the content begins with the drawing matrix: "q 144.24 0 0 72.24
        // 233.88 359.88 cm" gives drawnWidth 144.24, drawnHeight 72.24, x 233.88 and y 359.88. On
        // any mismatch the fields keep 0.
        std::sscanf(content.c_str(), "q %lf 0 0 %lf %lf %lf cm", &p.drawnWidth, &p.drawnHeight,
                    &p.x, &p.y);
        facts.pages.push_back(p);
    }
    return facts;
}

// The widths of the pages' images, by which the tests tell pages apart.
std::vector<int> ImageWidths(const PdfFacts& facts) {
    std::vector<int> widths;
    // A page without an image adds 0, which is how the tests recognise the blank pages of files
    // that pdflib wrote.
    for (const PdfPage& page : facts.pages) widths.push_back(page.imageWidth);
    return widths;
}

// Any attributes at all count, so a folder also exists. The tests use this for page files,
// temporary images and output PDFs.
bool Exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The whole file as a string, so two snapshots can be compared byte for byte to prove that a
// failed job left a file unchanged.
std::string Bytes(const std::wstring& path) {
    std::vector<uint8_t> bytes = testimg::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Only the top-level names. Two listings are compared as vectors, so they must come back in the
// same order for an unchanged folder.
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().wstring());
    return names;
}

// How a job is set up: silently from the settings, or through the dialog's controls.
struct JobSpec {
    // Brace lists name the leading fields only; the rest keep these defaults.
    JobSpec(std::wstring document = L"Report.final.doc", std::wstring path = L"",
            bool silent = true, bool colour = true, bool draft = false, bool email = false,
            bool append = false, std::wstring password = L"", bool strong = false)
        : document(std::move(document)),
          path(std::move(path)),
          silent(silent),
          colour(colour),
          draft(draft),
          email(email),
          append(append),
          password(std::move(password)),
          strong(strong) {}

    // Passed to SetFileName; it becomes the PDF's /Title, as the tests check.
    std::wstring document;
    std::wstring path;  // the typed name, or the stored silent one
    // When true, the path and append choice go through the settings and the run is posted as
    // UM_SILENTRUN; draft, email, password, strong and aes are then not used by StartJob.
    bool silent;
    bool colour;
    bool draft;  // 75 dpi
    bool email;
    bool append;
    // Typed into both 1012 and 1013, so the password always matches its confirmation box.
    std::wstring password;
    bool strong;       // 128-bit
    // This has no constructor parameter, so only assignment after construction sets it.
    bool aes = false;  // 256-bit AES
};

// The fixture owns every accepted dialog in jobs_. Destroying a dialog, through EndJob or
// TearDown, is what ends an open job.
class PageImaging : public DestinationDialog {
protected:
    void TearDown() override {
        // The dialogs are destroyed before the base TearDown. Afterwards the shared library must
        // hold no document, so a job abandoned with its dialog still counts as released.
        jobs_.clear();
        DestinationDialog::TearDown();
        EXPECT_EQ(ProgramPdfLibrary().DocumentCount(), 0) << "every job released its document";
    }

    // A dialog made and accepted as the job queue does it; null when it was not accepted.
    CPellacorDlg* StartJob(const JobSpec& spec) {
        // These values are written before the dialog is created and run, so the silent run works
        // from this test's path and append choice.
        if (spec.silent) {
            SetText(L"SilentFilePathName", spec.path);
            SetText(L"SilentAppendToFile", spec.append ? L"Yes" : L"No");
        }
        auto dialog = std::make_unique<CPellacorDlg>(&owner_);
        dialog->SetFileName(spec.document);
        // 2 asks for colour and 1 for black and white; ResolutionAndColour expects 8 and 1 bits
        // per component for them.
        dialog->SetPrinterColor(spec.colour ? 2 : 1);
        dialog->SetSilentMode(spec.silent);
        // A failed Create is recorded but does not stop the test here; the dialogState check below
        // decides what is returned.
        EXPECT_TRUE(dialog->Create());
        HWND hwnd = dialog->m_hWnd;
        if (spec.silent) {
            ::PostMessageW(hwnd, UM_SILENTRUN, 0, 0);
        } else {
            // The option boxes are set first, then the path and both password boxes, and finally
            // control 1 accepts the dialog, so every choice is in place when it is accepted.
            if (spec.draft) Click(hwnd, 1033);
            if (spec.email) Click(hwnd, 1014);
            if (spec.append) Click(hwnd, 1021);
            Type(hwnd, 1011, spec.path);
            Type(hwnd, 1012, spec.password);
            Type(hwnd, 1013, spec.password);
            if (spec.strong) Click(hwnd, 1020);
            if (spec.aes) Click(hwnd, 1034);
            Click(hwnd, 1);
        }
        // This pumps at most 100 times while the state is still 0. Any state other than 1 returns
        // null, and the unique_ptr then destroys the dialog at the end of this scope.
        for (int i = 0; i < 100 && dialog->dialogState() == 0; ++i) Pump();
        if (dialog->dialogState() != 1) return nullptr;
        // jobs_ takes ownership. The returned pointer stays valid until EndJob or TearDown
        // destroys the dialog.
        jobs_.push_back(std::move(dialog));
        return jobs_.back().get();
    }

    // A page file of `width` x `height` pixels; 300 pixels make an inch.
    std::wstring Page(int width, int height) {
        // The fixture-wide counter gives page1.bmp, page2.bmp and so on, so no two pages share a
        // file even across jobs. For example, 601 x 301 pixels is about 2.0 x 1.0 inches.
        const std::wstring path = folder_.File(L"page" + std::to_wstring(++pages_) + L".bmp");
        testimg::BmpLayout layout;
        layout.width = width;
        layout.height = height;
        testimg::WriteFile(path, testimg::MakeBmp(layout, nullptr, testimg::Pattern));
        return path;
    }

    // CMD_ADD_PAGE naming a form. Orientation is 1 unless `landscape` asks for
    // kOrientationLandscape. Defaults to a portrait Letter page.
    static PipePacket Packet(const char16_t* form = u"Letter", bool landscape = false) {
        PipePacket packet{};
        packet.command = CMD_ADD_PAGE;
        WritePacketString(packet.formName, form);
        packet.orientation = landscape ? kOrientationLandscape : 1;
        return packet;
    }

    // Images one page of `width` x `height` pixels into `job`.
    BOOL AddPage(CPellacorDlg& job, int width, int height = 150) {
        // The tests tell pages apart by image width, so each caller passes a width that is
        // distinct within its document.
        return job.ImagePage(Page(width, height), Packet());
    }

    // Erasing the unique_ptr destroys the dialog, so the caller's pointer dangles afterwards. A
    // pointer that is not in jobs_ is ignored.
    void EndJob(CPellacorDlg* job) {
        for (auto it = jobs_.begin(); it != jobs_.end(); ++it)
            if (it->get() == job) {
                jobs_.erase(it);
                return;
            }
    }

    TempFolder folder_;
    // Shared by every job in a test, so page file names stay unique.
    int pages_ = 0;
    std::vector<std::unique_ptr<CPellacorDlg>> jobs_;
};

// Each row gives the expected MediaBox in points: A4 is 595.2756 x 841.8898, Letter is 612 x 792,
// and landscape swaps them. An unknown form gets the 612 x 792 of the default page.
TEST_F(PageImaging, PagesTakeTheirFormAndOrientationAndTheDocumentItsName) {
    const std::wstring out = folder_.File(L"forms.pdf");
    JobSpec spec;
    spec.path = out;
    CPellacorDlg* job = StartJob(spec);
    ASSERT_TRUE(job);
    const struct {
        const char16_t* form;
        bool landscape;
        double width, height;
    } forms[] = {
        {u"A4", false, 595.2756, 841.8898}, {u"A4", true, 841.8898, 595.2756},
        {u"Letter", false, 612, 792},       {u"Letter", true, 792, 612},
        {u"No such form", false, 612, 792},  // the page keeps its size
    };
    int number = 0;
    for (const auto& f : forms) {
        // The image width encodes the row: page i is 300 + i pixels wide, and the check below
        // compares against that.
        const std::wstring page = Page(300 + number, 150);
        ASSERT_TRUE(job->ImagePage(page, Packet(f.form, f.landscape)));
        // Control 1007 counts the pages, so the first page shows "Imaging page 1" and the fifth
        // shows "Imaging page 5".
        EXPECT_EQ(TextOf(job->m_hWnd, 1007), L"Imaging page " + std::to_wstring(++number));
        EXPECT_FALSE(Exists(page)) << "the driver's page file is deleted";
    }
    // A file job's FinishDocument returns FALSE even when it succeeds; only the e-mail handoff
    // returns TRUE, as the e-mail test shows.
    EXPECT_EQ(job->FinishDocument(), FALSE);
    EXPECT_TRUE(job->delivered());
    EXPECT_EQ(job->m_hWnd, nullptr) << "the dialog's window is gone";
    EXPECT_FALSE(Exists(job->tempImagePath()));

    PdfFacts pdf = ReadPdf(out);
    ASSERT_EQ(pdf.pages.size(), std::size(forms));
    for (size_t i = 0; i < pdf.pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(pdf.pages[i].width, forms[i].width, 0.01);
        EXPECT_NEAR(pdf.pages[i].height, forms[i].height, 0.01);
        EXPECT_EQ(pdf.pages[i].imageWidth, 300 + static_cast<int>(i));
    }
    EXPECT_EQ(pdf.title, "Report.final.doc");
    EXPECT_EQ(pdf.producer, std::string("Pellacor ") + PELLACOR_VERSION_TEXT);
    // The date must be "D:", then 14 digits, then Z or an offset of the form +hh'mm, with a
    // trailing apostrophe allowed.
    EXPECT_TRUE(std::regex_match(pdf.created, std::regex(R"(D:\d{14}(Z|[+-]\d\d'\d\d'?))")))
        << pdf.created;
    // No password was given, so the file is not encrypted.
    EXPECT_EQ(pdf.revision, 0);
}

// Colour or black and white, 300 or 75 dpi: the same page has the same size on paper, centred.
TEST_F(PageImaging, ResolutionAndColourChangeThePixelsNotThePaperSize) {
    // The page is 601 x 301 pixels at 300 dpi. Draft is a quarter in each direction, rounded up:
    // 601 / 4 = 150.25 becomes 151, and 301 / 4 = 75.25 becomes 76. Colour has 8 bits and black
    // and white 1.
    const struct {
        bool colour, draft;
        int width, height, bits;
    } cases[] = {
        {true, false, 601, 301, 8},
        {false, false, 601, 301, 1},
        {true, true, 151, 76, 8},  // a quarter, rounded up
        {false, true, 151, 76, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colour << c.draft);
        // Every case reuses one name, so the previous case's PDF is deleted first and cannot be
        // taken for this one's.
        const std::wstring out = folder_.File(L"page.pdf");
        ::DeleteFileW(out.c_str());
        JobSpec spec;
        spec.document = L"Doc";
        spec.path = out;
        spec.silent = false;
        spec.colour = c.colour;
        spec.draft = c.draft;
        CPellacorDlg* job = StartJob(spec);
        ASSERT_TRUE(job);
        ASSERT_TRUE(AddPage(*job, 601, 301));
        EXPECT_EQ(job->FinishDocument(), FALSE);
        PdfFacts pdf = ReadPdf(out);
        ASSERT_EQ(pdf.pages.size(), 1u);
        const PdfPage& page = pdf.pages[0];
        EXPECT_EQ(page.imageWidth, c.width);
        EXPECT_EQ(page.imageHeight, c.height);
        EXPECT_EQ(page.bits, c.bits);
        // The size on paper is pixels / dpi * 72: 601 / 300 * 72 = 144.24 points, and for draft
        // 151 / 75 * 72 = 144.96, so rounding up grows the page slightly.
        const double width = c.draft ? 151 / 75.0 * 72 : 601 / 300.0 * 72;
        const double height = c.draft ? 76 / 75.0 * 72 : 301 / 300.0 * 72;
        EXPECT_NEAR(page.drawnWidth, width, 0.01);
        EXPECT_NEAR(page.drawnHeight, height, 0.01);
        // Centred on Letter: (612 - 144.24) / 2 = 233.88 and (792 - 72.24) / 2 = 359.88.
        EXPECT_NEAR(page.x, (612 - width) / 2, 0.01);
        EXPECT_NEAR(page.y, (792 - height) / 2, 0.01);
        // The choices of an interactive job are stored for the next one.
        DWORD res = 0, mode = 0;
        settings::ReadRegDword(&res, HKEY_CURRENT_USER, settings::kKey, L"LastOutputRes", 0);
        settings::ReadRegDword(&mode, HKEY_CURRENT_USER, settings::kKey, L"LastOutputMode", 0);
        // 1033 is stored when the draft control was clicked and 1032 otherwise. 1015 is stored
        // because e-mail (1014) was not clicked.
        EXPECT_EQ(res, c.draft ? 1033u : 1032u);
        EXPECT_EQ(mode, 1015u);
        // The folder of the last output, stored with a trailing backslash.
        EXPECT_EQ(settings::Read(settings::kRecentPath), folder_.path() + L"\\");
        // Destroying the job lets the next case create a fresh dialog for the same output file.
        EndJob(job);
    }
}

TEST_F(PageImaging, AnImageTwiceThePaperOverhangsEquallyOnEverySide) {
    const std::wstring out = folder_.File(L"twice.pdf");
    // The brace list fills document, path, silent (true) and colour (false); everything else keeps
    // its default.
    CPellacorDlg* job = StartJob({L"Big", out, true, false});
    ASSERT_TRUE(job);
    // "Statement" is 5.5 x 8.5 inches; the page image twice that at 300 dpi.
    ASSERT_TRUE(job->ImagePage(Page(3300, 5100), Packet(u"Statement")));
    EXPECT_EQ(job->FinishDocument(), FALSE);
    PdfFacts pdf = ReadPdf(out);
    ASSERT_EQ(pdf.pages.size(), 1u);
    const PdfPage& page = pdf.pages[0];
    EXPECT_NEAR(page.drawnWidth, 2 * page.width, 0.01);
    EXPECT_NEAR(page.drawnHeight, 2 * page.height, 0.01);
    // Centring by (page - drawn) / 2 gives negative offsets, (396 - 792) / 2 = -198 and (612 -
    // 1224) / 2 = -306, so half a page overhangs on each side.
    EXPECT_NEAR(page.x, -page.width / 2, 0.01);
    EXPECT_NEAR(page.y, -page.height / 2, 0.01);
}

TEST_F(PageImaging, AppendingPutsTheNewPagesAfterTheFilesOwn) {
    // The first round appends to a file that an earlier job wrote; the second round appends where
    // no file exists, which simply creates it.
    for (bool present : {true, false}) {
        SCOPED_TRACE(present ? "present" : "missing");
        const std::wstring out = folder_.File(L"book.pdf");
        ::DeleteFileW(out.c_str());
        if (present) {
            CPellacorDlg* first = StartJob({L"First", out});
            ASSERT_TRUE(first);
            ASSERT_TRUE(AddPage(*first, 100));
            ASSERT_TRUE(AddPage(*first, 101));
            // The first job's result is not checked here; its file is only the base that the
            // second job appends to.
            first->FinishDocument();
        }
        JobSpec spec{L"Second", out};
        spec.append = true;
        CPellacorDlg* second = StartJob(spec);
        ASSERT_TRUE(second);
        ASSERT_TRUE(AddPage(*second, 200));
        ASSERT_TRUE(AddPage(*second, 201));
        EXPECT_EQ(second->FinishDocument(), FALSE);
        PdfFacts pdf = ReadPdf(out);
        const std::vector<int> expected =
            present ? std::vector<int>{100, 101, 200, 201} : std::vector<int>{200, 201};
        EXPECT_EQ(ImageWidths(pdf), expected);
        EXPECT_EQ(pdf.title, present ? "First" : "Second") << "the file keeps its own title";
    }
}

TEST_F(PageImaging, APasswordEncryptsAt40Or128BitsAndAppendingKeepsIt) {
    // The typed password as the standard security handler keeps it: PDFDocEncoding.
    const char* const kStoredPassword = "s3cr\xE9t";
    const std::wstring out = folder_.File(L"secret.pdf");
    for (bool strong : {false, true}) {
        SCOPED_TRACE(strong ? "128" : "40");
        ::DeleteFileW(out.c_str());
        JobSpec spec{L"Secret", out, false};
        // é is typed as a UTF-16 character, while kStoredPassword holds its single-byte form,
        // which is what opens the file.
        spec.password = L"s3cr\u00E9t";
        spec.strong = strong;
        CPellacorDlg* job = StartJob(spec);
        ASSERT_TRUE(job);
        ASSERT_TRUE(AddPage(*job, 100));
        EXPECT_EQ(job->FinishDocument(), FALSE);
        // Both no password and a wrong one must fail to open the file.
        EXPECT_THROW(ReadPdf(out), QPDFExc);
        EXPECT_THROW(ReadPdf(out, "wrong"), QPDFExc);
        PdfFacts pdf = ReadPdf(out, kStoredPassword);
        // Control 1020 chooses 128-bit, revision 3; without it the file is 40-bit, revision 2.
        EXPECT_EQ(pdf.revision, strong ? 3 : 2);
        EXPECT_EQ(ImageWidths(pdf), std::vector<int>{100});
        EXPECT_EQ(pdf.title, "Secret");
    }

    // Appending with the right password: the file's pages, then ours, encrypted again.
    JobSpec spec{L"More", out, false};
    spec.append = true;
    spec.password = L"s3cr\u00E9t";
    CPellacorDlg* job = StartJob(spec);
    ASSERT_TRUE(job);
    ASSERT_TRUE(AddPage(*job, 200));
    EXPECT_EQ(job->FinishDocument(), FALSE);
    EXPECT_THROW(ReadPdf(out), QPDFExc);
    EXPECT_EQ(ImageWidths(ReadPdf(out, kStoredPassword)), (std::vector<int>{100, 200}));
}

// The password that Create tested encrypts the PDF and opens the file appended to at the end,
// blanks and all, in both modes; a strength chosen earlier outlives a job without a password.
TEST_F(PageImaging, OnePasswordFromCreateToTheEnd) {
    const std::wstring out = folder_.File(L"out.pdf");
    {
        // The key's spelling, "LastEncrypttMode", must match exactly. 1020 is the id of the
        // 128-bit control, stored as an earlier choice.
        SetNumber(L"LastEncrypttMode", 1020);
        JobSpec spec{L"Plain", out, false};
        CPellacorDlg* job = StartJob(spec);
        ASSERT_TRUE(job);
        ASSERT_TRUE(AddPage(*job, 100));
        EXPECT_EQ(job->FinishDocument(), FALSE);
        // A stored strength alone does not encrypt; without a password the file has no encryption.
        EXPECT_EQ(ReadPdf(out).revision, 0);
        DWORD stored = 0;
        settings::ReadRegDword(&stored, HKEY_CURRENT_USER, settings::kKey, L"LastEncrypttMode", 0);
        EXPECT_EQ(stored, 1020u) << "not changed by a job without a password";
    }
    {
        // A file protected with " x", appended to with " x" as typed.
        ::DeleteFileW(out.c_str());
        // pdflib writes a blank one-page file whose user and owner password both begin with a
        // space, to show that the blank is not trimmed anywhere.
        pdflib::PdfLibrary other;
        other.NewDocument();
        other.Encrypt(" x", " x", 1, pdflib::PdfLibrary::PermissionValue(1, 1, 1, 1, 1, 1, 1, 1));
        ASSERT_EQ(other.SaveToFile(out), 1);
        JobSpec spec{L"Blank", out, false};
        spec.append = true;
        spec.password = L" x";
        CPellacorDlg* job = StartJob(spec);
        ASSERT_TRUE(job) << "Create takes the password as typed";
        ASSERT_TRUE(AddPage(*job, 101));
        MessageBoxAnswerer answerer;
        EXPECT_EQ(job->FinishDocument(), FALSE);
        EXPECT_TRUE(answerer.Texts().empty()) << "and so does the end";
        // Width 0 is the blank page without an image, and it comes before the new page.
        EXPECT_EQ(ImageWidths(ReadPdf(out, " x")), (std::vector<int>{0, 101}))
            << "the file's empty page, then the new one";
        // "x" without the leading blank fails, so the blank is part of the password.
        EXPECT_THROW(ReadPdf(out, "x"), QPDFExc);
    }
    // No mail program: an e-mail job's PDF stays where it was made, to be read here.
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows Messaging Subsystem");
    ASSERT_TRUE(::WriteProfileStringW(L"Mail", L"MAPI", L"0"));
    for (bool email : {false, true}) {
        SCOPED_TRACE(email ? "e-mail" : "file");
        ::DeleteFileW(out.c_str());
        JobSpec spec{L"Blanks", out, false};
        spec.email = email;
        // A password of three blanks only, which must still encrypt.
        spec.password = L"   ";
        CPellacorDlg* job = StartJob(spec);
        ASSERT_TRUE(job);
        ASSERT_TRUE(AddPage(*job, 102));
        const std::wstring pdf = job->outputPath();
        MessageBoxAnswerer answerer;  // e-mail here has no mail system: the PDF stays
        job->FinishDocument();
        // 128-bit: the strength stored by the first job of this test.
        EXPECT_EQ(ReadPdf(pdf, "   ").revision, 3) << "encrypted with the blanks";
        EXPECT_THROW(ReadPdf(pdf), QPDFExc);
        // An e-mail job's PDF is not at `out`, so it is removed separately.
        if (email) ::DeleteFileW(pdf.c_str());
    }
    ::WriteProfileStringW(L"Mail", L"MAPI", nullptr);
}

// AES at 256 bits carries a password of any script, from the boxes and from silent mode's
// stored password alike.
TEST_F(PageImaging, AesCarriesPasswordsOfAnyScript) {
    const std::wstring out = folder_.File(L"aes.pdf");
    const std::wstring cyrillic = L"\u043f\u0430\u0440\u043e\u043b\u044c";
    // The same password as UTF-8, the form in which qpdf is given it to open the AES file.
    const std::string cyrillicUtf8 = u8"\u043f\u0430\u0440\u043e\u043b\u044c";
    JobSpec spec{L"Aes", out, false};
    spec.password = cyrillic;
    spec.aes = true;
    CPellacorDlg* job = StartJob(spec);
    ASSERT_TRUE(job);
    ASSERT_TRUE(AddPage(*job, 100));
    EXPECT_EQ(job->FinishDocument(), FALSE);
    EXPECT_EQ(ReadPdf(out, cyrillicUtf8.c_str()).revision, 6);
    EXPECT_THROW(ReadPdf(out), QPDFExc);
    DWORD stored = 0;
    settings::ReadRegDword(&stored, HKEY_CURRENT_USER, settings::kKey, L"LastEncrypttMode", 0);
    // Choosing 1034 for AES is stored as the last encryption mode.
    EXPECT_EQ(stored, 1034u);

    // Silent: "256" with a password Vaultine stored (in the program's code page, so Latin).
    ::DeleteFileW(out.c_str());
    // The silent job reads its password and level from the settings; Location is set in
    // HKEY_LOCAL_MACHINE for this job and deleted at the end.
    StoreSilentPassword(L"geheim");
    SetText(L"Location", ProgramFolder(), HKEY_LOCAL_MACHINE);
    SetText(L"SilentEncryptionLevel", L"256");
    // silent defaults to true, so this job runs from the settings just written.
    job = StartJob({L"Silent", out});
    ASSERT_TRUE(job);
    ASSERT_TRUE(AddPage(*job, 100));
    EXPECT_EQ(job->FinishDocument(), FALSE);
    EXPECT_EQ(ReadPdf(out, "geheim").revision, 6);
    ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, settings::kKey, L"Location");
}

// An append job during which the user tries to switch to e-mail, to untick Append, to change the
// resolution and the colour: the pages still go into the file as chosen, and the next job starts
// from what was stored before.
TEST_F(PageImaging, ChoicesTouchedWhileImagingChangeNothing) {
    const std::wstring out = folder_.File(L"kept.pdf");
    {
        // A blank one-page PDF without encryption, so the job can append to it without a password.
        pdflib::PdfLibrary other;
        other.NewDocument();
        ASSERT_EQ(other.SaveToFile(out), 1);
    }
    JobSpec spec{L"Kept", out, false};
    spec.append = true;
    CPellacorDlg* job = StartJob(spec);
    ASSERT_TRUE(job);
    ASSERT_TRUE(AddPage(*job, 100));
    // Each control is tried in turn after the first page: 1014 and 1021 as clicked for e-mail and
    // append elsewhere, 1033 as clicked for draft, and 1022.
    for (int id : {1014, 1021, 1033, 1022}) TryToChange(job->m_hWnd, id);
    ASSERT_TRUE(AddPage(*job, 101));
    EXPECT_EQ(job->FinishDocument(), FALSE);
    const PdfFacts pdf = ReadPdf(out);
    EXPECT_EQ(pdf.pages.size(), 3u) << "the file's page, then both new ones";
    // A draft change would have shrunk the images; the widths of 100 and 101 show that 300 dpi was
    // kept.
    EXPECT_EQ(ImageWidths(pdf), (std::vector<int>{0, 100, 101})) << "at 300 dpi";
    EXPECT_NE(pdf.pages[2].bits, 1) << "still in colour";
    DWORD mode = 0, resolution = 0;
    settings::ReadRegDword(&mode, HKEY_CURRENT_USER, settings::kKey, L"LastOutputMode", 0);
    settings::ReadRegDword(&resolution, HKEY_CURRENT_USER, settings::kKey, L"LastOutputRes", 0);
    // The values stored when the job was accepted, with no change from the attempts during
    // imaging.
    EXPECT_EQ(mode, 1015u);
    EXPECT_EQ(resolution, 1032u);
    // A fresh dialog starts with its controls checked from the stored values.
    CPellacorDlg& next = Open(L"Next");
    EXPECT_TRUE(Checked(next.m_hWnd, 1015));
    EXPECT_TRUE(Checked(next.m_hWnd, 1032));
}

// The file to append to was protected after the job was accepted: its password is tested again,
// and a wrong or missing one saves nothing.
TEST_F(PageImaging, AppendingToAFileProtectedMeanwhileNeedsItsPassword) {
    // An empty password and a wrong one each give their own single message.
    const struct {
        const wchar_t* password;
        const wchar_t* message;
    } cases[] = {
        {L"",
         L"You're trying to Append to a password protected file.\nPlease provide the correct "
         L"password."},
        {L"wrong", L"The password supplied is incorrect"},
    };
    const std::wstring out = folder_.File(L"protected.pdf");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.password);
        ::DeleteFileW(out.c_str());
        JobSpec spec{L"Job", out};
        spec.append = true;
        spec.silent = false;
        spec.password = c.password;
        CPellacorDlg* job = nullptr;
        {
            // `out` was just deleted, so accepting the job asks whether to create the file; the
            // answerer says yes and goes out of scope before imaging.
            MessageBoxAnswerer create(IDYES);  // "does not exist, create it?"
            job = StartJob(spec);
        }
        ASSERT_TRUE(job);
        ASSERT_TRUE(AddPage(*job, 200));
        {
            // After the job was accepted, `out` is replaced by a file encrypted with "right".
            pdflib::PdfLibrary other;
            other.NewDocument();
            other.Encrypt("right", "right", 1,
                          pdflib::PdfLibrary::PermissionValue(1, 1, 1, 1, 1, 1, 1, 1));
            ASSERT_EQ(other.SaveToFile(out), 1);
        }
        // The protected file's bytes before the end must match its bytes after it.
        const std::string before = Bytes(out);
        MessageBoxAnswerer answerer;
        EXPECT_EQ(job->FinishDocument(), FALSE);
        // Exactly one message box, with the text for this case.
        EXPECT_EQ(answerer.Texts(), std::vector<std::wstring>{c.message});
        EXPECT_EQ(Bytes(out), before);
        EXPECT_FALSE(Exists(job->tempImagePath()));
        EndJob(job);
    }
}

TEST_F(PageImaging, InterleavedJobsKeepTheirOwnPages) {
    const std::wstring outA = folder_.File(L"a.pdf"), outB = folder_.File(L"b.pdf");
    CPellacorDlg* a = StartJob({L"A", outA});
    CPellacorDlg* b = StartJob({L"B", outB});
    ASSERT_TRUE(a && b);
    // Widths below 200 go to A and the others to B, so the calls alternate between the two jobs:
    // 100, 200, 101, 201, 102.
    for (int width : {100, 200, 101, 201, 102}) ASSERT_TRUE(AddPage(width < 200 ? *a : *b, width));
    // B finishes while A is still open, and A takes another page afterwards.
    EXPECT_EQ(b->FinishDocument(), FALSE);
    ASSERT_TRUE(AddPage(*a, 103));
    EXPECT_EQ(a->FinishDocument(), FALSE);
    EXPECT_EQ(ImageWidths(ReadPdf(outA)), (std::vector<int>{100, 101, 102, 103}));
    EXPECT_EQ(ImageWidths(ReadPdf(outB)), (std::vector<int>{200, 201}));
    EXPECT_EQ(ReadPdf(outA).title, "A");
}

// A job that fails on the way: its message, result 0, the file that was there before unchanged,
// the page file that could not be read kept, and nothing else left in the folder.
TEST_F(PageImaging, AFailedJobLeavesNothingBehind) {
    const std::wstring existing = folder_.File(L"existing.pdf");
    // A plain file, used below as a folder name so that the path under it cannot be created.
    const std::wstring blocker = folder_.File(L"blocker");
    testimg::WriteFile(blocker, {'x'});
    const struct {
        const char* name;
        std::wstring path;
        bool append;
        bool unloadablePage;  // else the job fails at its end
        bool lockTarget;      // held open by another program, without sharing, after Create
        bool spoilTarget;     // no PDF any more after Create
        const wchar_t* message;
    } cases[] = {
        {"folder is a file", blocker + L"\\out.pdf", false, false, false, false, kSaveError},
        {"missing folder", folder_.File(L"gone\\out.pdf"), false, false, false, false, kSaveError},
        {"target in use", existing, false, false, true, false, kSaveError},
        {"append to what is no PDF any more", existing, true, false, false, true, kSaveError},
        {"append to a file in use", existing, true, false, true, false, kSaveError},
        {"unloadable page", existing, false, true, false, false, L"Unable to load driver file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Rewritten every round, so each case starts from a valid one-page PDF.
            pdflib::PdfLibrary other;
            other.NewDocument();
            ASSERT_EQ(other.SaveToFile(existing), 1);
        }
        // Compared with the listing at the end, to show that no partial or temporary file was
        // left.
        const std::vector<std::wstring> filesBefore = FilesIn(folder_.path());
        JobSpec spec{L"Job", c.path};
        spec.append = c.append;
        CPellacorDlg* job = StartJob(spec);
        ASSERT_TRUE(job);
        ASSERT_TRUE(AddPage(*job, 100));
        // Spoiled only now, so the dialog saw a real PDF when the job was accepted.
        if (c.spoilTarget) testimg::WriteFile(c.path, {'n', 'o', ' ', 'P', 'D', 'F'});
        // Empty for a target that does not exist; the byte check below is then skipped.
        const std::string before = Exists(c.path) ? Bytes(c.path) : std::string();
        fw::UniqueKernelHandle lock;
        // A share mode of 0 denies every other open, so saving over the file or reading it fails
        // while the lock is held.
        if (c.lockTarget)
            lock.reset(
                ::CreateFileW(c.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        MessageBoxAnswerer answerer;
        if (c.unloadablePage) {
            const std::wstring page = folder_.File(L"broken.bmp");
            testimg::WriteFile(page, {'B', 'M', 'x'});
            // Three bytes starting with BM do not load as an image. ImagePage returns FALSE, and
            // that ends the job.
            EXPECT_EQ(job->ImagePage(page, Packet()), FALSE);
            EXPECT_TRUE(Exists(page)) << "a page file that could not be read is kept";
            ::DeleteFileW(page.c_str());
            // One Pump runs before the state is read, and state 2 means the job ended as
            // cancelled.
            Pump();
            EXPECT_EQ(job->dialogState(), 2) << "the job cancelled itself";
        } else {
            EXPECT_EQ(job->FinishDocument(), FALSE);
        }
        EXPECT_FALSE(job->delivered());
        // Released before the bytes are read, because reading the file while the lock is held
        // would fail.
        lock.reset();
        EXPECT_EQ(answerer.Texts(), std::vector<std::wstring>{c.message});
        EXPECT_FALSE(job->busy());
        EXPECT_FALSE(Exists(job->tempImagePath()));
        EXPECT_EQ(ProgramPdfLibrary().DocumentCount(), 0);
        if (!before.empty()) {
            EXPECT_EQ(Bytes(c.path), before);
        }
        EXPECT_EQ(FilesIn(folder_.path()), filesBefore) << "no partial or temporary file";
        EndJob(job);
    }
}

// Cancel between pages ends the job at once; deleting a dialog whose job is open ends it too.
// Neither saves anything, and nothing of the job stays.
TEST_F(PageImaging, ACancelledOrAbandonedJobSavesNothing) {
    const std::wstring out = folder_.File(L"cancelled.pdf");
    CPellacorDlg* job = StartJob({L"Job", out});
    ASSERT_TRUE(job);
    ASSERT_TRUE(AddPage(*job, 100));
    const std::wstring temp = job->tempImagePath();
    // Control 2 is clicked between pages.
    Click(job->m_hWnd, 2);
    EXPECT_EQ(job->dialogState(), 2);
    EXPECT_EQ(job->m_hWnd, nullptr) << "its window closed";
    EXPECT_EQ(ProgramPdfLibrary().DocumentCount(), 0);
    EXPECT_FALSE(Exists(temp));
    const std::wstring page = Page(102, 150);
    // After the job has ended, ImagePage refuses the page and leaves the page file in place, and
    // FinishDocument also returns FALSE.
    EXPECT_EQ(job->ImagePage(page, Packet()), FALSE) << "the job has ended";
    EXPECT_TRUE(Exists(page)) << "a page no job took stays the driver's";
    EXPECT_EQ(job->FinishDocument(), FALSE);
    EndJob(job);

    // The second job is destroyed by EndJob while still open, so its document and temporary image
    // must be released.
    job = StartJob({L"Job", out});
    ASSERT_TRUE(job);
    ASSERT_TRUE(AddPage(*job, 100));
    const std::wstring abandoned = job->tempImagePath();
    EXPECT_TRUE(Exists(abandoned));
    EndJob(job);
    EXPECT_EQ(ProgramPdfLibrary().DocumentCount(), 0);
    EXPECT_FALSE(Exists(abandoned));
    // Neither job saved anything to the output path.
    EXPECT_FALSE(Exists(out));
}

// A job that ends without a page writes nothing and says nothing.
TEST_F(PageImaging, AJobWithoutPagesWritesNothing) {
    const std::wstring out = folder_.File(L"empty.pdf");
    CPellacorDlg* job = StartJob({L"Job", out});
    ASSERT_TRUE(job);
    MessageBoxAnswerer answerer;
    EXPECT_EQ(job->FinishDocument(), FALSE);
    EXPECT_FALSE(job->delivered());
    EXPECT_TRUE(answerer.Texts().empty());
    EXPECT_FALSE(Exists(out));
    EXPECT_FALSE(Exists(job->tempImagePath()));
    EXPECT_EQ(job->m_hWnd, nullptr);
    EndJob(job);
}

TEST_F(PageImaging, EmailModeHandsThePdfToTheMainWindowWhenMailIsThere) {
    for (bool mail : {true, false}) {
        SCOPED_TRACE(mail ? "mail" : "no mail");
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows Messaging Subsystem");
        ASSERT_TRUE(::WriteProfileStringW(L"Mail", L"MAPI", mail ? L"1" : L"0"));
        // "Quarterly" is both the document name and the typed path; the PDF's real location is
        // read from outputPath below.
        JobSpec spec{L"Quarterly", L"Quarterly"};
        spec.silent = false;
        spec.email = true;
        CPellacorDlg* job = StartJob(spec);
        ASSERT_TRUE(job);
        const std::wstring pdf = job->outputPath();
        ASSERT_TRUE(AddPage(*job, 100));
        MessageBoxAnswerer answerer;
        // TRUE only when the PDF was handed over for mailing.
        EXPECT_EQ(job->FinishDocument(), mail ? TRUE : FALSE);
        EXPECT_EQ(job->delivered(), mail);
        MSG msg{};
        // PM_REMOVE takes UM_SENDMAIL off the owner's queue so it is not dispatched later. Its
        // lParam carries the request, which TakeRequest then owns.
        const bool posted =
            ::PeekMessageW(&msg, owner_.m_hWnd, UM_SENDMAIL, UM_SENDMAIL, PM_REMOVE) != FALSE;
        EXPECT_EQ(posted, mail);
        if (mail) {
            EXPECT_TRUE(answerer.Texts().empty());
            std::unique_ptr<CLumoInfoPacket> request = mail::TakeRequest(msg.lParam);
            ASSERT_TRUE(request);
            EXPECT_EQ(request->name, L"Quarterly");
            EXPECT_EQ(request->path, pdf);
            EXPECT_EQ(ReadPdf(pdf).title, "Quarterly");
        } else {
            EXPECT_EQ(answerer.Texts(),
                      std::vector<std::wstring>{
                          L"Windows Messaging is not present.  Please enable Windows Messaging or "
                          L" install a compatible EMail client like Outlook or Outlook Express or "
                          L"Netscape Messenger."});
        }
        DWORD mode = 0;
        settings::ReadRegDword(&mode, HKEY_CURRENT_USER, settings::kKey, L"LastOutputMode", 0);
        // 1014, the e-mail choice, is stored whether or not mail was available.
        EXPECT_EQ(mode, 1014u);
        ::DeleteFileW(pdf.c_str());
        EndJob(job);
    }
    ::WriteProfileStringW(L"Mail", L"MAPI", nullptr);
}

}  // namespace
}  // namespace dialog_test
