// The PDF library that page imaging calls: one operation for each ordinal the program calls, backed
// by qpdf.
// Documents are identified by integer handles (1, 2, ...); one of them is the current document,
// on which page, image, encryption and save calls act. Several documents can be alive at once.
//
// Every operation returns 0 (or 0.0) on failure and then LastError() says why; nothing throws,
// not even when memory runs out.
// Strings are UTF-8; paths are std::filesystem::path (wide on Windows), so any script works.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pdflib {

struct Document;

class PdfLibrary {
public:
    PdfLibrary();
    ~PdfLibrary();
    PdfLibrary(const PdfLibrary&) = delete;
    PdfLibrary& operator=(const PdfLibrary&) = delete;

    // 432: a new document with one empty Letter page, made current. Returns its handle.
    int NewDocument() noexcept;
    // 412: units of page sizes and coordinates for the current document: 0 points (the default),
    // 1 millimetres, 2 inches.
    int SetMeasurementUnits(int units) noexcept;
    // 411: where coordinates start: 0 bottom-left of the page (the default), 1 top-left, with y
    // growing downwards.
    int SetOrigin(int origin) noexcept;
    // 427: adds a Letter page at the end of the current document; later page calls act on it.
    // Returns the new page count.
    int NewPage() noexcept;
    // 258: sets the current page's size from a form name of the spooler ("Letter", "A4", ...);
    // " Landscape" at the end turns it. An unknown name leaves the size as it is; that is not an
    // error (the result is 1 either way; 0 only without a page).
    int SetPageSize(const std::string& formName) noexcept;
    // 306: 1 compresses images that have to be re-encoded (the default), 0 stores them
    // uncompressed. Images passed through keep their own compression either way.
    int SetImageCompression(int compress) noexcept;
    // 196: reads an image file (TIFF or BMP) into the current document as the image to draw.
    // `colour` is 1 for a colour page, 0 for black and white; the image is stored as the file
    // has it either way. Returns the image's number (1, 2, ...).
    int AddImageFromFile(const std::filesystem::path& path, int colour) noexcept;
    // 386 / 385: the current page's width / height in the current units.
    double PageWidth() noexcept;
    double PageHeight() noexcept;
    // 111: draws the image last added so that it fills the rectangle (left, top, right, bottom)
    // in the current units and origin. The three options must be 0 (fill, no alignment, no
    // rotation).
    int DrawImage(double left, double top, double right, double bottom, int options1 = 0,
                  int options2 = 0, int options3 = 0) noexcept;
    // 397: loads a PDF file; the loaded document becomes current. 1 when loaded. An encrypted
    // file loads even without its password (TestPassword opens it).
    int LoadFromFile(const std::filesystem::path& path) noexcept;
    // 390: tests a password on the current (loaded) document: 0 wrong or missing, 3 not
    // encrypted, 4 an encryption this library cannot open (another security handler, an unknown
    // filter or revision), 1 accepted as the user password, 2 accepted as the owner password.
    // An accepted password opens the document for the calls that follow.
    int TestPassword(const std::string& password) noexcept;
    // 392: the current document is saved without encryption.
    int RemoveEncryption() noexcept;
    // 398: handle of the current document, 0 when none.
    int SelectedDocument() const { return current_; }
    // 434: makes a document current.
    int SelectDocument(int handle) noexcept;
    // 340: appends all pages of document `handle` to the current document, in order. The
    // appended document is released: its handle is no longer valid.
    int AppendDocument(int handle) noexcept;
    // 429: the permission value (PDF /P) for the eight permissions, each 1 to grant: print, copy
    // (extract), change (modify), add notes (annotate), fill fields, copy for accessibility,
    // assemble, print at full quality.
    static int PermissionValue(int print, int copy, int change, int addNotes, int fillFields,
                               int accessibility, int assemble, int printFull) noexcept;
    // 430: the current document is encrypted when saved: owner and user password (UTF-8),
    // strength 0 = 40-bit RC4 (revision 2), 1 = 128-bit RC4 (revision 3), 2 = 256-bit AES
    // (revision 6), and a value from PermissionValue. Revisions 2 and 3 store passwords in
    // PDFDocEncoding, which holds Latin letters only; revision 6 stores them in UTF-8, so any
    // script works (PasswordFits tells beforehand).
    int Encrypt(const std::string& ownerPassword, const std::string& userPassword, int strength,
                int permissions) noexcept;
    static constexpr int kAes256 = 2;
    // Whether a UTF-8 password can be stored exactly at that strength.
    static bool PasswordFits(const std::string& password, int strength) noexcept;
    // 426: writes the current document. The file is written beside the target, flushed, and put
    // in its place in one step; on failure the result is 0 and an existing target is unchanged.
    int SaveToFile(const std::filesystem::path& path) noexcept;
    // 433: releases a document.
    int ReleaseDocument(int handle) noexcept;

    const std::string& LastError() const { return error_; }
    int DocumentCount() const { return static_cast<int>(documents_.size()); }
    // Threads used for one image: 1 or more; by default the processor count, at most 2.
    void SetCompressionThreads(int threads) { threads_ = threads < 1 ? 1 : threads; }
    // Deflate level of images compressed here, 0 to 12 (photographs go one level lower).
    void SetCompressionLevel(int level) { level_ = level < 0 ? 0 : level > 12 ? 12 : level; }

    // The current document's information, written by SaveToFile: Title, Producer, and
    // CreationDate as now in PDF date form (D:YYYYMMDDHHmmSS with the zone). A Title the
    // document already has is kept, so that a file appended to keeps its own; an empty `title`
    // sets none. Strings are UTF-8.
    int SetDocumentInfo(const std::string& title, const std::string& producer) noexcept;

private:
    Document* Current() noexcept;
    // Sets LastError() and returns 0.
    int Fail(const char* why) noexcept;
    int Fail(const std::string& why) noexcept;

    std::map<int, std::shared_ptr<Document>> documents_;
    int current_ = 0;
    int nextHandle_ = 1;
    int threads_ = 2;
    int level_ = 6;
    std::string error_;
    // The image file being added and its filtered rows, kept from page to page so that their
    // memory is reused; given back when no document is left.
    std::vector<uint8_t> imageFile_;
    std::vector<uint8_t> filtered_;
};

}  // namespace pdflib
