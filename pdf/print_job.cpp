/*
 * Reserves each job's temporary names with the system's unique-name service and, when the job
 * ends, gives its documents back to the program's PDF library and deletes its files. The
 * placeholder file goes last, so no other job is given the same names while they are in use.
 */
#include "pdf/print_job.h"

#include <windows.h>

#include <vector>

#include "pdf/output_path.h"
#include "pdf/program_pdf_library.h"

namespace {

bool Exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

bool PrintJob::ReserveTempNames() {
    // A second call keeps the names already held and reports success.
    if (!placeholder_.empty()) return true;
    wchar_t folder[MAX_PATH + 1] = L"";
    const DWORD length = ::GetTempPathW(MAX_PATH, folder);
    // GetTempPathW returns the size it would need when the folder does not fit, so any length
    // above MAX_PATH means there is no usable folder.
    if (length == 0 || length > MAX_PATH) return false;
    // Names passed over keep their placeholders until ours is found, so that the system offers
    // another name each time.
    std::vector<std::wstring> passedOver;
    // At most 64 names are tried. A failing GetTempFileNameW ends the search with placeholder_
    // still empty.
    for (int attempt = 0; attempt < 64 && placeholder_.empty(); ++attempt) {
        wchar_t name[MAX_PATH + 1] = L"";
        // A unique number of 0 makes the system create the file itself, and that file is the
        // placeholder.
        if (::GetTempFileNameW(folder, L"CLP", 0, name) == 0) break;
        const std::wstring image = output_path::ReplaceExtension(name, L".tif");
        const std::wstring mailPdf = output_path::ReplaceExtension(name, L".pdf");
        if (Exists(image) || Exists(mailPdf)) {
            passedOver.emplace_back(name);
            continue;
        }
        placeholder_ = name;
        image_ = image;
        mailPdf_ = mailPdf;
    }
    // Deleted whether or not a name was found; the chosen placeholder is never in this list.
    for (const std::wstring& name : passedOver) ::DeleteFileW(name.c_str());
    return !placeholder_.empty();
}

PrintJob::~PrintJob() {
    Release();
    // Wiped only after Release, so the password stays readable for as long as the documents are
    // held.
    if (!choices.password.empty())
        ::SecureZeroMemory(&choices.password[0], choices.password.size() * sizeof(wchar_t));
}

void PrintJob::Release() noexcept {
    pdflib::PdfLibrary& library = ProgramPdfLibrary();
    if (appendHandle != 0) library.ReleaseDocument(appendHandle);
    if (documentHandle != 0) library.ReleaseDocument(documentHandle);
    // Zeroed so that a repeated Release neither releases a handle twice nor releases a stale one.
    appendHandle = 0;
    documentHandle = 0;
    DeleteTemporaryFiles();
}

void PrintJob::DeleteTemporaryFiles() noexcept {
    imageHold_.Release();
    if (placeholder_.empty()) return;
    ::DeleteFileW(image_.c_str());
    if (!mailPdfHandedOver_) ::DeleteFileW(mailPdf_.c_str());
    // The placeholder last: until it goes, no other job is given these names.
    ::DeleteFileW(placeholder_.c_str());
    // Cleared so that a repeated call stops at the check above.
    placeholder_.clear();
}
