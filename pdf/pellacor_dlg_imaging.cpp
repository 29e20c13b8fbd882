// The destination dialog's page imaging and PDF assembly. Jobs overlap and share the program's
// one PDF library, so every library call of a job acts on the job's own document, selected first.
#include "pdf/pellacor_dlg.h"

#include <commctrl.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "common/mail_request.h"
#include "common/module_version.h"
#include "common/settings_store.h"
#include "framework/message_box.h"
#include "framework/win_app.h"
#include "pdf/output_path.h"
#include "pdf/program_pdf_library.h"
#include "res/resource.h"
#include "ui/redraw.h"

namespace {

constexpr short kResolution = 300;
constexpr short kDraftResolution = 75;
constexpr double kMmPerInch = 25.4;

// A library result of 0 is a failure of the job, as an error of the imaging engine is.
template <typename Result>
Result Require(Result result) {
    if (result == 0) throw std::runtime_error(ProgramPdfLibrary().LastError());
    return result;
}

std::wstring PageProgress(int pageNumber) {
    std::wstring text = fw::LoadResString(IDS_IMAGING_PAGE);
    size_t at = text.find(L"%d");
    if (at != std::wstring::npos) text.replace(at, 2, std::to_wstring(pageNumber));
    return text;
}

// Read from the version resource once: it does not change while the program runs.
const std::wstring& Producer() {
    static const std::wstring producer = [] {
        std::wstring name = L"Pellacor";
        CModuleVersion version;
        if (version.ReadOwnVersionInfo()) {
            std::wstring number = version.GetStringValue(L"ProductVersion");
            if (!number.empty()) name += L" " + number;
        }
        return name;
    }();
    return producer;
}

HWND MainWindow() {
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->m_pMainWnd != nullptr ? app->m_pMainWnd->m_hWnd : nullptr;
}

}  // namespace

BOOL CPellacorDlg::ImagePage(const std::wstring& pageFile, const PipePacket& packet) {
    if (m_hWnd == nullptr || !job_.life.BeginPage()) return FALSE;
    enum { kAdded, kNotLoaded, kFailed } outcome = kFailed;
    try {
        outcome = AddPage(pageFile, packet) ? kAdded : kNotLoaded;
    } catch (...) {  // the engine's dispatch errors, the library's failures, memory
        outcome = kFailed;
    }
    if (outcome == kAdded) {
        if (job_.life.EndPage()) return TRUE;
        // A cancel came while the page was in hand: the job ends now that the page is done.
        EndJobState(JobEnding::kCancelled);
        CloseJobWindow();
        return FALSE;
    }
    // Ended before any message box: other jobs go on while it is open, and nothing it dispatches
    // finds this job half ended.
    EndJobState(JobEnding::kFailed);
    if (outcome == kNotLoaded) EndImagingLook();
    try {
        if (outcome == kNotLoaded)
            AfxMessageBox(L"Unable to load driver file", MB_OK);
        else
            AfxMessageBox(IDS_SAVE_ERROR);
    } catch (...) {
    }
    CloseJobWindow();
    return FALSE;
}

bool CPellacorDlg::AddPage(const std::wstring& pageFile, const PipePacket& packet) {
    pdflib::PdfLibrary& library = ProgramPdfLibrary();
    ShowProgress(PageProgress(job_.pageNumber), Repaint::kThrottled);
    const std::u16string form16 = ReadPacketString(packet.formName);
    std::string form = ToUtf8(std::wstring(form16.begin(), form16.end()));
    if (packet.orientation == kOrientationLandscape) form += " Landscape";

    const PrintJob::Choices& choices = job_.choices;
    const bool colour = choices.colour;
    if (lead_.LoadImageFile(pageFile, colour ? 0 : 1, 0, 1) != 0) return false;
    lead_.Method274();
    lead_.SetProperty56(3);
    short resolution = kResolution;
    if (choices.draft) {
        lead_.ResizeImage(lead_.GetImageWidth() * 0.25f, lead_.GetImageHeight() * 0.25f, 1);
        resolution = kDraftResolution;
    }
    lead_.SetXResolution(resolution);
    lead_.SetYResolution(resolution);
    job_.HoldImageFile();
    lead_.SaveImageFile(job_.imagePath(), colour ? 6 : 29, colour ? 24 : 1, 0, 0);
    // Page images are taken as 300 dpi: both resolutions give the same size on paper.
    const double widthMm = lead_.GetImageWidth() / resolution * kMmPerInch;
    const double heightMm = lead_.GetImageHeight() / resolution * kMmPerInch;

    if (job_.pageNumber == 1) {
        job_.documentHandle = Require(library.NewDocument());
        Require(library.SetMeasurementUnits(1));
        Require(library.SetOrigin(1));
    } else {
        Require(library.SelectDocument(job_.documentHandle));
        Require(library.NewPage());
    }
    Require(library.SetPageSize(form));
    ++job_.pageNumber;
    Require(library.SetImageCompression(1));
    Require(library.AddImageFromFile(job_.imagePath(), colour ? 1 : 0));
    const double pageWidth = Require(library.PageWidth());
    const double pageHeight = Require(library.PageHeight());
    // Centred at its physical size: an image larger than the page overhangs equally.
    const double left = (pageWidth - widthMm) * 0.5;
    const double top = (pageHeight - heightMm) * 0.5;
    Require(library.DrawImage(left, top, pageWidth - left, pageHeight - top, 0, 0, 0));
    if (deletePageFiles_) ::DeleteFileW(pageFile.c_str());
    return true;
}

BOOL CPellacorDlg::FinishDocument() {
    if (m_hWnd == nullptr || !job_.life.BeginFinish()) return FALSE;
    if (job_.documentHandle == 0) {
        // A job without pages: nothing to save, and nothing worth a message.
        EndJobState(JobEnding::kNothingToSave);
        CloseJobWindow();
        return FALSE;
    }
    bool saved = false, failed = false;
    std::wstring refusal;
    try {
        saved = AssembleAndSave(refusal);
    } catch (...) {
        failed = true;
    }
    if (!saved) {
        // The file that was there before is untouched. Ended before any message box, as a page.
        EndJobState(failed || !refusal.empty() ? JobEnding::kFailed : JobEnding::kCancelled);
        EndImagingLook();
        try {
            if (failed)
                AfxMessageBox(IDS_SAVE_ERROR);
            else if (!refusal.empty())
                AfxMessageBox(refusal.c_str());
        } catch (...) {
        }
        CloseJobWindow();
        return FALSE;
    }
    // Saved: the e-mail PDF is the mail request's from here on (or stays where it is when no mail
    // program can take it), and the rest of the job goes before the delivery's message boxes. A
    // file job shows none: freeing its document, which takes a while, waits until whoever waits
    // for the end has its answer.
    if (job_.choices.toFile) {
        job_.DeleteTemporaryFiles();
    } else {
        job_.HandOverMailPdf();
        job_.Release();
    }
    bool delivered = false;
    BOOL mailed = FALSE;
    try {
        mailed = Deliver(delivered);
        StoreLastChoices();
    } catch (...) {
    }
    job_.life.End(delivered ? JobEnding::kDelivered : JobEnding::kFailed);
    // Off the screen before anyone hears of the end; the window's destruction and freeing the
    // document come after, as nobody waits for them.
    if (::IsWindowVisible(m_hWnd)) ::ShowWindow(m_hWnd, SW_HIDE);
    if (onFinished_) onFinished_(mailed);
    job_.Release();
    CloseJobWindow();
    return mailed;
}

bool CPellacorDlg::AssembleAndSave(std::wstring& refusal) {
    pdflib::PdfLibrary& library = ProgramPdfLibrary();
    const PrintJob::Choices& choices = job_.choices;
    // The password that Create tested, as it was typed.
    WipedText password{ToUtf8(choices.password)};
    if (choices.append && !MergeIntoExistingFile(password.text, refusal)) return false;

    Require(library.SelectDocument(job_.documentHandle));
    Require(library.SetDocumentInfo(ToUtf8(documentName_), ToUtf8(Producer())));
    if (!password.text.empty()) {
        ShowProgress(fw::LoadResString(IDS_ENCRYPTING));
        const int permissions = pdflib::PdfLibrary::PermissionValue(1, 1, 1, 1, 1, 1, 1, 1);
        Require(library.SelectDocument(job_.documentHandle));
        const int strength =
            settings::EncryptionStrength(static_cast<uint32_t>(choices.encryptionMode));
        Require(library.Encrypt(password.text, password.text, strength, permissions));
    }
    // The last moment a cancel can stop the job: past it the user's file is replaced.
    if (!job_.life.BeginSave()) return false;
    // Written beside the target and put in its place in one step: a failure leaves it as it was.
    Require(library.SelectDocument(job_.documentHandle));
    Require(library.SaveToFile(outputPath_));
    return true;
}

bool CPellacorDlg::MergeIntoExistingFile(const std::string& password, std::wstring& refusal) {
    if (::GetFileAttributesW(outputPath_.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // Gone since it was chosen: the new pages alone.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    }
    // A file that is there but cannot be read is never replaced by the new pages alone.
    pdflib::PdfLibrary& library = ProgramPdfLibrary();
    Require(library.LoadFromFile(outputPath_));
    job_.appendHandle = library.SelectedDocument();
    switch (library.TestPassword(password)) {
        case 0:
            refusal = password.empty() ? L"You're trying to Append to a password protected "
                                         L"file.\nPlease provide the correct password."
                                       : L"The password supplied is incorrect";
            return false;
        case 4:
            refusal = L"The document is encrypted with an unknown encryption";
            return false;
        case 3:
            break;
        default:
            // With a password of the job's own, the job's encryption replaces the file's; without
            // one, the file keeps its own protection, restrictions included.
            if (!password.empty()) Require(library.RemoveEncryption());
    }
    Require(library.SelectDocument(job_.appendHandle));
    Require(library.AppendDocument(job_.documentHandle));  // releases the new document
    job_.documentHandle = job_.appendHandle;
    job_.appendHandle = 0;
    return true;
}

BOOL CPellacorDlg::Deliver(bool& delivered) {
    if (job_.choices.toFile) {
        const output_path::PathParts parts = output_path::SplitPath(outputPath_);
        const std::wstring folder = parts.drive + parts.directory;
        if (!folder.empty()) settings::Write(settings::kRecentPath, folder);
        delivered = true;
        return FALSE;
    }
    ShowProgress(fw::LoadResString(IDS_SENDING_MAIL));
    if (!IsMailSystemPresent()) {
        AfxMessageBox(IDS_NO_MAIL_SYSTEM);
        return FALSE;
    }
    auto request = std::make_unique<CLumoInfoPacket>();
    request->name = fileName_;
    request->path = outputPath_;
    if (!mail::PostRequest(MainWindow(), std::move(request))) {
        // Nobody would ever send or delete it.
        ::DeleteFileW(outputPath_.c_str());
        AfxMessageBox(IDS_SAVE_ERROR);
        return FALSE;
    }
    delivered = true;
    return TRUE;
}

void CPellacorDlg::StoreLastChoices() {
    const PrintJob::Choices& choices = job_.choices;
    settings::Write(settings::kLastOutputMode, choices.toFile ? IDC_MODE_FILE : IDC_MODE_EMAIL);
    settings::Write(settings::kLastEncryptMode, static_cast<DWORD>(choices.encryptionMode));
    settings::Write(settings::kLastOutputRes, choices.draft ? IDC_RES_75 : IDC_RES_300);
}

void CPellacorDlg::ShowProgress(const std::wstring& text, Repaint repaint) {
    HWND progress = ProgressText();
    // The control's text without its own paint of it, which would draw the new text over the old
    // one with none of the dialog's picture between them.
    ::DefWindowProcW(progress, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // A silent job's dialog is never on screen: nothing to repaint.
    if (!::IsWindowVisible(m_hWnd)) return;
    // Pages can come fifty a second, and under Wine each repaint costs a page a few
    // milliseconds: a page's number is drawn at most ten times a second, as fast as anyone reads.
    // One held back is drawn by the timer, should no page follow soon.
    if (repaint == Repaint::kThrottled && progressDrawnAt_ != 0 &&
        ::GetTickCount64() - progressDrawnAt_ < kProgressRepaintMs) {
        if (!progressTimerSet_)
            progressTimerSet_ =
                ::SetTimer(m_hWnd, kProgressTimer, kProgressRepaintMs, nullptr) != 0;
        return;
    }
    RepaintProgress();
}

HWND CPellacorDlg::ProgressText() {
    // Looked up once: under Wine every look-up lists the dialog's controls through the server.
    if (progressText_ == nullptr) progressText_ = GetDlgItem(IDC_PROGRESS_TEXT);
    return progressText_;
}

void CPellacorDlg::RepaintProgress() {
    progressDrawnAt_ = ::GetTickCount64();
    // Now: the message loop does not run until the page is done.
    ui::RedrawBeneath(ProgressText(), RDW_UPDATENOW);
}

void CPellacorDlg::OnProgressTimer() {
    ::KillTimer(m_hWnd, kProgressTimer);
    progressTimerSet_ = false;
    if (::IsWindowVisible(m_hWnd)) RepaintProgress();
}

void CPellacorDlg::EndImagingLook() {
    HWND animation = GetDlgItem(IDC_PROGRESS_ANIMATION);
    ::SendMessageW(animation, ACM_STOP, 0, 0);
    ::ShowWindow(animation, SW_HIDE);
    ::ShowWindow(GetDlgItem(IDC_PROGRESS_TEXT), SW_HIDE);
    for (int id : kPasswordArea) ::ShowWindow(GetDlgItem(id), SW_SHOW);
    ::UpdateWindow(m_hWnd);
}

void CPellacorDlg::EndJobState(JobEnding why) noexcept {
    const bool waiting = jobState() == JobState::kWaiting;
    job_.life.End(why);
    job_.Release();
    if (waiting && onAnswered_) onAnswered_();
}

void CPellacorDlg::CloseJobWindow() noexcept {
    if (m_hWnd != nullptr) DestroyWindow();
}

void CPellacorDlg::EndJob(JobEnding why) noexcept {
    EndJobState(why);
    CloseJobWindow();
}
