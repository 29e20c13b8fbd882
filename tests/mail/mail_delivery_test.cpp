// E-mail delivery under Wine with the stand-in mail library: the message it is given, the body,
// the answer to each return code, no mail library, texts cut to fit, paths the code page cannot
// hold, and a request posted to a real main frame, which takes only the requests posted as such.
#include <windows.h>

#include <gtest/gtest.h>

#include <mapi.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/mail_delivery.h"
#include "app/pellacor_app.h"
#include "common/mail_request.h"
#include "common/messages.h"
#include "common/settings_store.h"
#include "framework/handles.h"
#include "framework/message_box.h"
#include "framework/wnd.h"
#include "res/resource.h"
#include "tests/mail/stand_in_mapi_setup.h"
#include "tests/support/message_box_answerer.h"

namespace {

using namespace testing_support;

const std::string kPdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3 stand-in\n%%EOF\n";

// What one delivery left behind: the return value (-1 until set), the recorded library call if one
// was made, the texts of any message boxes, and whether the PDF still existed afterwards.
struct Outcome {
    LRESULT result = -1;
    std::optional<MapiCall> call;
    std::vector<std::wstring> boxes;
    bool pdfKept = false;
};

class MailDelivery : public ::testing::Test {
protected:
    void SetUp() override {
        UseMailLibrary(MailLibrary::StandIn);
        SetMachineEmailText(nullptr);
    }
    void TearDown() override { SetMachineEmailText(nullptr); }

    // Null deletes the HKLM value instead of writing an empty one, because an empty string is its
    // own case: an empty body rather than the resource text.
    static void SetMachineEmailText(const wchar_t* text) {
        if (text != nullptr)
            settings::Write(settings::kEmailText, text);
        else
            ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, settings::kKey, settings::kEmailText.name);
    }

    // One request for the PDF at `path`, written first unless told otherwise.
    Outcome Deliver(const std::wstring& name, const std::wstring& path, bool writePdf = true) {
        // A test that has already placed the file itself passes false, so the file is not
        // rewritten at that path.
        if (writePdf) WriteWholeFile(path, kPdf);
        // Cleared first so that boxes holds only the texts shown during this one delivery.
        answerer_.Clear();
        auto* request = new CLumoInfoPacket;
        request->name = name;
        request->path = path;
        Outcome outcome;
        // The call record is read only after DeliverRequest returns, so it belongs to this request
        // alone.
        outcome.result = mail::DeliverRequest(request);
        outcome.call = mapi_.TakeCall();
        outcome.boxes = answerer_.Texts();
        // Checked before the DeleteFileW cleanup below, so pdfKept reflects what delivery itself
        // did with the file.
        outcome.pdfKept = FileExists(path);
        ::DeleteFileW(path.c_str());
        return outcome;
    }

    // One fixed PDF path in the temp folder, written and then removed by each Deliver.
    const std::wstring pdf_ = TempFolder() + L"CLP4711.pdf";
    StandInMapi mapi_;
    MessageBoxAnswerer answerer_;
};

TEST_F(MailDelivery, StandInIsTheLibraryFound) {
    {
        // Scoped so this handle is released before the library is switched below.
        fw::UniqueModule library(::LoadLibraryW(L"MAPI32.DLL"));
        ASSERT_TRUE(library);
        EXPECT_NE(::GetProcAddress(library.get(), "MAPISendMail"), nullptr);
        // Wine's own library has the whole interface; ours only the one entry.
        EXPECT_EQ(::GetProcAddress(library.get(), "MAPILogon"), nullptr);
    }
    UseMailLibrary(MailLibrary::None);
    fw::UniqueModule none(::LoadLibraryW(L"MAPI32.DLL"));
    EXPECT_FALSE(none);
}

// The file name gains ".pdf" only when the name has no dot, while the subject is always the name
// unchanged; e.g. "" gives ".pdf" and an empty subject.
TEST_F(MailDelivery, MessageCarriesTheAttachmentAndNothingElse) {
    struct Case {
        const wchar_t* name;
        const char* fileName;
        const char* subject;
    } cases[] = {
        {L"Report", "Report.pdf", "Report"},
        {L"Report.pdf", "Report.pdf", "Report.pdf"},
        {L"a.b", "a.b", "a.b"},  // any dot counts
        {L"", ".pdf", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        Outcome out = Deliver(c.name, pdf_);
        EXPECT_EQ(out.result, 1);
        EXPECT_TRUE(out.boxes.empty());
        EXPECT_FALSE(out.pdfKept);
        ASSERT_TRUE(out.call);
        const MapiCall& call = *out.call;
        // Session 0 means the library receives no logon handle; the UI parent is the desktop
        // window.
        EXPECT_EQ(call.session, 0u);
        EXPECT_EQ(call.uiParam, reinterpret_cast<ULONG_PTR>(::GetDesktopWindow()));
        EXPECT_EQ(call.flags, 9u);
        EXPECT_EQ(call.reserved, 0u);

        ASSERT_TRUE(call.hasMessage);
        EXPECT_EQ(call.messageReserved, 0u);
        EXPECT_EQ(call.subject, c.subject);
        EXPECT_FALSE(call.messageType);
        EXPECT_FALSE(call.dateReceived);
        EXPECT_FALSE(call.conversationId);
        EXPECT_EQ(call.messageFlags, 0u);
        EXPECT_FALSE(call.hasOriginator);
        // No recipients and no originator are passed, so the message holds only the subject, the
        // body and the single attachment.
        EXPECT_EQ(call.recipCount, 0u);
        EXPECT_FALSE(call.hasRecips);
        EXPECT_EQ(call.fileCount, 1u);

        ASSERT_TRUE(call.hasFile);
        EXPECT_EQ(call.fileReserved, 0u);
        EXPECT_EQ(call.fileFlags, 0u);
        EXPECT_EQ(call.position, 0xFFFFFFFFu);
        // The path reaches the library as the ANSI form of the wide path.
        EXPECT_EQ(call.pathName, Ansi(pdf_));
        EXPECT_EQ(call.fileName, c.fileName);
        EXPECT_FALSE(call.hasFileType);
        // attachmentOpened together with pdfKept false shows the file was present during the call
        // and removed after it.
        EXPECT_TRUE(call.attachmentOpened);
        EXPECT_EQ(call.attachmentBytes, kPdf);
    }
}

TEST_F(MailDelivery, BodyIsTheMachineEmailTextElseString112) {
    const std::string string112 = Ansi(fw::LoadResString(IDS_MAIL_BODY));
    // Guards the fallback text itself: three CRLF pairs and then this sentence, so a wrong
    // resource fails here rather than in every case below.
    ASSERT_EQ(string112.rfind("\r\n\r\n\r\nIf the attached image", 0), 0u);
    struct Case {
        const wchar_t* machine;  // null: no value
        const wchar_t* user;
        std::string body;
    } cases[] = {
        {nullptr, nullptr, string112},
        {L"Hello,\r\n\r\nthe report.  ", nullptr, "Hello,\r\n\r\nthe report.  "},
        {L"", nullptr, ""},
        {nullptr, L"Per-user text", string112},
        {L"Machine text", L"Per-user text", "Machine text"},
    };
    // A machine value always wins, even when it is empty; the per-user value under HKCU never
    // reaches the body.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        SetMachineEmailText(c.machine);
        // Written under the same key and value name in HKCU to show that delivery reads only the
        // HKLM value.
        if (c.user != nullptr)
            settings::WriteRegString(HKEY_CURRENT_USER, settings::kKey, c.user, L"EmailText");
        else
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, settings::kKey, L"EmailText");
        Outcome out = Deliver(L"Report", pdf_);
        ASSERT_TRUE(out.call);
        EXPECT_EQ(out.call->noteText, c.body);
    }
}

// Runs codes 0 through 28 and 0xFFFFFFFF; only code 0 returns 1, and the PDF is removed whatever
// the code.
TEST_F(MailDelivery, EachReturnCodeShowsItsMessageAndThePdfGoes) {
    const char* texts[] = {
        "Error, MAPI Failure return code.",
        "Error, MAPI Logon failure.",
        "Error, MAPI disk full error.",
        "Error, MAPI insufficient memory.",
        "Error, MAPI access denied.",
        "Error, MAPI too many sessions.",
        "Error, MAPI too many files.",
        "Error, MAPI too many recipients.",
        "Error, MAPI attachment not found.",
        "Error, MAPI attachment open failure.",
        "Error, MAPI attachment write failure.",
        "Error, MAPI unknown recipient.",
        "Error, MAPI bad recipient type.",
        "Error, MAPI no messages.",
        "Error, MAPI invalid message.",
        "Error, MAPI text too large.",
        "Error, MAPI invalid session.",
        "Error, MAPI type not supported.",
        "Error, MAPI ambiguous recipient.",
        "Error, MAPI message in use.",
        "Error, MAPI network failure.",
        "Error, MAPI invalid edit fields.",
        "Error, MAPI invalid recipient(s).",
        "Error, MAPI not supported.",
    };
    std::vector<unsigned long> codes;
    // Includes 27 and 28 just past the shown range, so a code above 26 must not reach a box.
    for (unsigned long code = 0; code <= 28; ++code) codes.push_back(code);
    codes.push_back(0xFFFFFFFF);
    size_t next = 0;
    for (unsigned long code : codes) {
        SCOPED_TRACE(code);
        // 2 to 26 without 7 makes 24 codes, matched in order to the 24 texts; e.g. code 8 is the
        // sixth code shown and expects texts[5], "too many sessions".
        bool shows = code >= 2 && code <= 26 && code != 7;
        mapi_.SetResult(code);
        Outcome out = Deliver(L"Report", pdf_);
        EXPECT_TRUE(out.call);
        EXPECT_EQ(out.result, code == 0 ? 1 : 0);
        EXPECT_FALSE(out.pdfKept);
        if (shows) {
            ASSERT_EQ(out.boxes.size(), 1u);
            EXPECT_EQ(Ansi(out.boxes[0]), texts[next++]);
        } else {
            EXPECT_TRUE(out.boxes.empty());
        }
    }
    // Every text was used exactly once, so no code was skipped or doubled.
    EXPECT_EQ(next, std::size(texts));
}

// Covers both no MAPI32.DLL at all and one lacking MAPISendMail: no call is made, 0 is returned,
// the PDF stays and one box gives its path.
TEST_F(MailDelivery, WithoutAMailLibraryThePdfIsKeptAndNamed) {
    for (MailLibrary library : {MailLibrary::None, MailLibrary::WithoutSendMail}) {
        UseMailLibrary(library);
        Outcome out = Deliver(L"Report", pdf_);
        EXPECT_EQ(out.result, 0);
        EXPECT_FALSE(out.call);
        EXPECT_TRUE(out.pdfKept);
        ASSERT_EQ(out.boxes.size(), 1u);
        EXPECT_EQ(out.boxes[0],
                  L"The mail program could not be started. The PDF was kept at:\n" + pdf_);
    }
}

// Subject and file name are limited to 1023 bytes and the body to 4095; e.g. a name of 1022 gives
// a 1022-byte subject, and the 1026-byte "name.pdf" is cut to 1023, keeping only the dot.
TEST_F(MailDelivery, LongTextsAreCutToFitTheirBuffers) {
    struct Case {
        size_t name;  // letters, no dot
        size_t body;
        size_t subject, fileName, noteText;  // bytes delivered
    } cases[] = {
        {1019, 4095, 1019, 1023, 4095},  // everything just fits
        {1022, 4096, 1022, 1023, 4095},  // ".pdf" cut after its dot; body one over
        {1500, 9000, 1023, 1023, 4095},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring body(c.body, L'b');
        SetMachineEmailText(body.c_str());
        Outcome out = Deliver(std::wstring(c.name, L'n'), pdf_);
        ASSERT_TRUE(out.call);
        EXPECT_EQ(out.call->subject, std::string(c.subject, 'n'));
        EXPECT_EQ(out.call->fileName,
                  Ansi(std::wstring(c.name, L'n') + L".pdf").substr(0, c.fileName));
        EXPECT_EQ(out.call->noteText, std::string(c.noteText, 'b'));
    }
}

// Wine makes short names for every long or non-ASCII name, so all three reach the mail program.
TEST_F(MailDelivery, PathsTheCodePageCannotHoldGoByTheirShortForm) {
    const std::wstring cyrillic = TempFolder() + L"\x041E\x0442\x0447\x0451\x0442\x044B";
    // A folder left by an earlier run is accepted.
    ASSERT_TRUE(::CreateDirectoryW(cyrillic.c_str(), nullptr) ||
                ::GetLastError() == ERROR_ALREADY_EXISTS);
    std::wstring deep = TempFolder();
    while (Ansi(deep).size() < 1100) {
        deep += L"a-folder-name-well-beyond-eight-letters-" + std::to_wstring(deep.size()) + L"\\";
        ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr));
    }
    const std::wstring paths[] = {
        cyrillic + L"\\\x0444\x0430\x0439\x043B.pdf",  // folder and file in another script
        deep + L"CLP1.pdf",                            // 1100 bytes and more
    };
    for (const std::wstring& path : paths) {
        SCOPED_TRACE(Ansi(path));
        WriteWholeFile(path, kPdf);
        // The expected path comes from the system's own short name for the file, written just
        // above, so Deliver is told not to write it again.
        std::wstring shortPath = ShortPath(path);
        ASSERT_FALSE(shortPath.empty());
        Outcome out = Deliver(L"Report", path, false);
        ASSERT_TRUE(out.call);
        EXPECT_EQ(out.call->pathName, Ansi(shortPath));
        EXPECT_TRUE(out.call->attachmentOpened);
        EXPECT_EQ(out.call->attachmentBytes, kPdf);
        EXPECT_FALSE(out.pdfKept);
    }

    // No short form: the converted path goes, and the mail program cannot find it.
    const std::wstring missing = cyrillic + L"\\\x0444.pdf";
    // This file was never created, so it has no short name.
    Outcome out = Deliver(L"Report", missing, false);
    ASSERT_TRUE(out.call);
    EXPECT_EQ(out.call->pathName, Ansi(missing));
    EXPECT_FALSE(out.call->attachmentOpened);
}

// The main frame takes the request the dialog posted, frees it and hands the PDF on; the same
// message posted by anyone else, with any address, is left alone.
TEST(MailFrame, OnlyARequestPostedThroughTheRequestQueueReachesTheMailLibrary) {
    UseMailLibrary(MailLibrary::StandIn);
    StandInMapi mapi;
    MessageBoxAnswerer answerer;
    const std::wstring pdf = TempFolder() + L"CLP815.pdf";
    const std::wstring forgedPdf = TempFolder() + L"CLP816.pdf";
    WriteWholeFile(pdf, kPdf);
    WriteWholeFile(forgedPdf, kPdf);

    // Records its own destruction through a flag so the test can see which requests the frame
    // freed.
    struct Request : CLumoInfoPacket {
        Request(bool* deleted, const wchar_t* name, const std::wstring& pdf) : deleted(deleted) {
            this->name = name;
            path = pdf;
        }
        ~Request() override { *deleted = true; }
        bool* deleted;
    };
    bool deleted = false, forgedDeleted = false;
    auto request = std::make_unique<Request>(&deleted, L"Quarterly", pdf);
    // Lives on the stack; forgedDeleted staying false shows the frame never freed a pointer that
    // did not come through PostRequest.
    Request forged(&forgedDeleted, L"Forged", forgedPdf);

    CPellacorApp app;
    app.SetWindowClassName(L"PellacorMailFrame");
    ASSERT_TRUE(app.InitInstance());
    HWND window = app.m_pMainWnd->m_hWnd;
    // A request with lParam 0 is answered with 0 and reaches no library.
    EXPECT_EQ(::SendMessageW(window, UM_SENDMAIL, 0, 0), 0);
    // Posted before the real request, so the frame handles it first, in the same run of the loop.
    ASSERT_TRUE(::PostMessageW(window, UM_SENDMAIL, 0, reinterpret_cast<LPARAM>(&forged)));
    ASSERT_TRUE(mail::PostRequest(window, std::move(request)));
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    // The loop handles the forged request, then the real one, then WM_CLOSE, and returns 0.
    EXPECT_EQ(app.Run(), 0);

    EXPECT_TRUE(deleted);
    EXPECT_FALSE(FileExists(pdf));
    // Exactly the real request reached the library, under its own name and with the PDF's bytes.
    std::optional<MapiCall> call = mapi.TakeCall();
    ASSERT_TRUE(call);
    EXPECT_EQ(call->fileName, "Quarterly.pdf");
    EXPECT_EQ(call->subject, "Quarterly");
    EXPECT_EQ(call->attachmentBytes, kPdf);
    EXPECT_TRUE(answerer.Texts().empty());
    EXPECT_FALSE(forgedDeleted);
    EXPECT_TRUE(FileExists(forgedPdf));
    ::DeleteFileW(forgedPdf.c_str());
}

// A request is taken once, and only by the address it was posted with.
TEST(MailRequest, IsTakenOnceByItsOwnAddress) {
    CWnd target;
    // A hidden 1x1 popup window, used only as somewhere to post the request.
    ASSERT_TRUE(target.CreateEx(0, L"Static", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    auto request = std::make_unique<CLumoInfoPacket>();
    CLumoInfoPacket* address = request.get();
    ASSERT_TRUE(mail::PostRequest(target.m_hWnd, std::move(request)));
    MSG msg{};
    // PeekMessageW removes the message, so the frame's own loop never sees it.
    ASSERT_TRUE(::PeekMessageW(&msg, target.m_hWnd, UM_SENDMAIL, UM_SENDMAIL, PM_REMOVE));
    EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(address));
    // An address one past, and zero, are both refused.
    EXPECT_FALSE(mail::TakeRequest(msg.lParam + 1));
    EXPECT_FALSE(mail::TakeRequest(0));
    EXPECT_EQ(mail::TakeRequest(msg.lParam).get(), address);
    // After one take the same address is refused.
    EXPECT_FALSE(mail::TakeRequest(msg.lParam)) << "taken already";
    // Nowhere to post: the request goes at once.
    EXPECT_FALSE(mail::PostRequest(nullptr, std::make_unique<CLumoInfoPacket>()));
    target.DestroyWindow();
}

}  // namespace
