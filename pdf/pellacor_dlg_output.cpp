// The destination dialog's Create and Browse: where the PDF goes, the questions before an
// existing file is replaced or a missing one created, the password test of a protected file,
// and the switch to the imaging look.
#include "pdf/pellacor_dlg.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "common/settings_store.h"
#include "framework/handles.h"
#include "framework/message_box.h"
#include "framework/win_app.h"
#include "pdf/output_path.h"
#include "pdf/program_pdf_library.h"
#include "res/resource.h"

namespace {

// The questions before a file is replaced or created; true for Yes.
bool AskSaveToDisk(HWND owner, const std::wstring& question) {
    return ::MessageBoxW(owner, question.c_str(), L"Save to Disk", MB_YESNO | MB_ICONEXCLAMATION) ==
           IDYES;
}

// Open elsewhere without leave to be replaced: a viewer that shows the file, say.
bool HeldByAnotherProgram(const std::wstring& path) {
    fw::UniqueKernelHandle file(
        ::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, 0, nullptr));
    if (file) return false;
    const DWORD error = ::GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

std::wstring DocumentsFolder() {
    wchar_t folder[MAX_PATH] = L"";
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, folder))) return L"";
    return folder;
}

}  // namespace

std::string CPellacorDlg::ToUtf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                     nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &result[0],
                              size, nullptr, nullptr);
    return result;
}

void CPellacorDlg::Stop() {
    if (IsSilentMode()) OnClickCancel();
}

void CPellacorDlg::OnClickOk() {
    if (jobState() != JobState::kWaiting) return;
    if (!UpdateData(TRUE)) return Stop();
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    // Refused here, before any page is imaged, rather than when the PDF is encrypted at the end.
    const int strength = settings::EncryptionStrength(static_cast<uint32_t>(encryptionMode_));
    if (!password_.empty() &&
        !pdflib::PdfLibrary::PasswordFits(WipedText{ToUtf8(password_)}.text, strength)) {
        AfxMessageBox(fw::FormatString1(fw::LoadResString(IDS_PASSWORD_NEEDS_AES),
                                        strength == 0 ? L"40-bit" : L"128-bit")
                          .c_str());
        return Stop();
    }
    // Reserved once for the job's whole life: a Create after a refusal keeps the same names.
    if (!job_.ReserveTempNames()) return Stop();

    const bool toFile = IsChecked(IDC_MODE_FILE);
    if (toFile) {
        if (!SettleOutputFile()) return Stop();
    } else {
        // Free by reservation: no earlier job's PDF is there.
        outputPath_ = job_.mailPdfPath();
    }
    job_.choices = {toFile,
                    IsChecked(IDC_RES_75),
                    printInColor_ != 0,
                    appendToFile_ != 0,
                    encryptionMode_,
                    password_};
    StartImagingLook();
}

bool CPellacorDlg::SettleOutputFile() {
    std::wstring recent = settings::Read(settings::kRecentPath);
    std::wstring path = output_path::ComposeOutputPath(fileName_, recent, &DocumentsFolder);

    // The wide path: a long or non-ANSI name must not read as missing and be replaced unasked.
    const bool exists = ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (exists) {
        if (!appendToFile_ && !silentMode_ && !overwriteConfirmed_) {
            if (!AskSaveToDisk(m_hWnd, path + L" already exists. \nDo you want to replace it?"))
                return false;
            overwriteConfirmed_ = 1;
        }
        const std::wstring refusal = CheckExistingFile(path, appendToFile_ != 0);
        if (!refusal.empty()) {
            AfxMessageBox(refusal.c_str());
            return false;
        }
    } else if (appendToFile_ && !silentMode_) {
        if (!AskSaveToDisk(m_hWnd, path + L" does not exist. \nDo you want to create a new file?"))
            return false;
    }
    // The questions above let other messages in: the job may have ended while they were open.
    if (jobState() != JobState::kWaiting) return false;
    // Only the name box is written back: writing every field would run the password rule again.
    fileName_ = path;
    ::SetDlgItemTextW(m_hWnd, IDC_FILE_NAME, path.c_str());
    outputPath_ = path;
    return true;
}

std::wstring CPellacorDlg::CheckExistingFile(const std::wstring& path, bool append) {
    // It could not be replaced at the end, after every page was imaged.
    if (HeldByAnotherProgram(path))
        return path +
               L" is open in another program.\nClose it there, or print to a different file.";
    pdflib::PdfLibrary& library = ProgramPdfLibrary();
    const int previous = library.SelectedDocument();
    if (library.LoadFromFile(path) != 1) {
        // Replaced, it may be anything; pages are added to a PDF only.
        if (!append) return L"";
        return path +
               L" is not a PDF that pages can be added to.\nPrint to a different file, "
               L"or do not append.";
    }
    const int loaded = library.SelectedDocument();
    const int result = library.TestPassword(WipedText{ToUtf8(password_)}.text);
    // Loaded only for this test: nothing of it stays in the library.
    library.ReleaseDocument(loaded);
    if (previous != 0) library.SelectDocument(previous);
    if (result == 0)
        return password_.empty() ? L"You're trying to modify a password protected file.\nPlease "
                                   L"provide the correct password or print to a different file."
                                 : L"The password supplied is incorrect";
    if (result == 4) return L"The document is encrypted with an unknown encryption";
    return L"";
}

void CPellacorDlg::StartImagingLook() {
    Enable(IDOK, false);
    Enable(IDC_BROWSE, false);
    for (int id : kChoiceControls) Enable(id, false);
    // Still readable, and selectable to copy the path from.
    ::SendDlgItemMessageW(m_hWnd, IDC_FILE_NAME, EM_SETREADONLY, TRUE, 0);
    for (int id : kPasswordArea) ::ShowWindow(GetDlgItem(id), SW_HIDE);
    ::ShowWindow(GetDlgItem(IDC_PROGRESS_ANIMATION), SW_SHOW);
    ::ShowWindow(GetDlgItem(IDC_PROGRESS_TEXT), SW_SHOW);
    ::UpdateWindow(m_hWnd);
    ::SendMessageW(GetDlgItem(IDC_PROGRESS_ANIMATION), ACM_OPENW,
                   reinterpret_cast<WPARAM>(AfxGetInstanceHandle()),
                   reinterpret_cast<LPARAM>(MAKEINTRESOURCEW(IDR_PROGRESS_AVI)));
    ::SendMessageW(GetDlgItem(IDC_PROGRESS_ANIMATION), ACM_PLAY, static_cast<WPARAM>(-1),
                   MAKELPARAM(0, 0xFFFF));
    job_.life.Accept();
    if (onAnswered_) onAnswered_();
}

void CPellacorDlg::OnClickBrowse() {
    output_path::BrowseStart start;
    if (!fileName_.empty()) start = output_path::BrowseStartFor(fileName_);
    std::vector<wchar_t> chosen(32768, L'\0');
    start.fileName.copy(chosen.data(), chosen.size() - 1);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = m_hWnd;
    dialog.lpstrFilter = L"PDF Files (*.pdf)\0*.pdf\0All Files (*.*)\0*.*\0";
    dialog.lpstrFile = chosen.data();
    dialog.nMaxFile = static_cast<DWORD>(chosen.size());
    dialog.lpstrInitialDir = start.folder.empty() ? nullptr : start.folder.c_str();
    dialog.lpstrDefExt = L"pdf";
    dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY |
                   (appendToFile_ ? OFN_FILEMUSTEXIST : 0);
    if (!::GetSaveFileNameW(&dialog)) return;
    // Not every Save As dialog holds a save to OFN_FILEMUSTEXIST: appending needs the file.
    if (appendToFile_ && ::GetFileAttributesW(chosen.data()) == INVALID_FILE_ATTRIBUTES) {
        std::wstring refusal =
            std::wstring(chosen.data()) + L"\nFile not found.\nCheck the file name and try again.";
        ::MessageBoxW(m_hWnd, refusal.c_str(), L"Save As", MB_OK | MB_ICONEXCLAMATION);
        return;
    }

    ::SetDlgItemTextW(m_hWnd, IDC_FILE_NAME, chosen.data());  // its change handler sets fileName_
    if (fileName_.empty()) {
        Enable(IDOK, false);
    } else {
        // Create also answers to the password rule: a confirmation that differs keeps it off.
        OnPasswordChange();
    }
}
