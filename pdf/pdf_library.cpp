/*
 * Implements PdfLibrary on qpdf as a map of integer handles to Document records, one of which is
 * current and receives page, image, encryption and save calls. Documents are either made empty or
 * parsed from file bytes kept in memory; an encrypted file stays locked until TestPassword parses
 * those bytes again with a password. Images are converted by the imaging code, appended to a
 * per-document scratch file and attached to the current page as XObjects whose data SpoolSlice
 * streams back only while SaveToFile writes. Units, origin, encryption, info and the removal flag
 * are recorded on the Document and read when drawing or saving. Public calls report failure
 * through Fail or Guarded, so each returns 0 with LastError set instead of throwing.
 */
#include "pdf/pdf_library.h"

#include <qpdf/Pl_StdioFile.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "imaging/file_io.h"
#include "imaging/parallel.h"
#include "pdf/page_sizes.h"
#include "pdf/system_random.h"
#include "pdfimage/pdf_image.h"

namespace pdflib {

namespace {

// Points per millimetre, about 2.8346: 72 points to the inch over 25.4 mm to the inch. A 210 mm
// side becomes 595.2756 points.
constexpr double kPointsPerMm = 72.0 / 25.4;
// Largest PDF file LoadFromFile reads into memory: 2 GiB.
constexpr uint64_t kMaxPdfBytes = uint64_t{1} << 31;
// Largest image file AddImageFromFile reads: 2 GiB plus 1 MiB.
constexpr uint64_t kMaxImageFileBytes = (uint64_t{1} << 31) + (uint64_t{1} << 20);

// Image data kept in the document's scratch file until the document is written.
class SpoolSlice : public QPDFObjectHandle::StreamDataProvider {
public:
    // The shared pointer keeps the scratch file open as long as this provider exists, even if the
    // Document that made it is gone.
    SpoolSlice(std::shared_ptr<fileio::SpoolFile> spool, uint64_t offset, uint64_t size)
        : spool_(std::move(spool)), offset_(offset), size_(size) {}
    // Called by qpdf while writing: it copies `size` bytes from `offset` into the pipeline. A
    // failed read throws before finish, and SaveToFile's writer callback turns that into the
    // save's failure.
    void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override {
        const bool ok = spool_->Read(offset_, size_,
                                     [&](const uint8_t* p, size_t n) { pipeline->write(p, n); });
        if (!ok) throw std::runtime_error("image data could not be read back");
        pipeline->finish();
    }

private:
    std::shared_ptr<fileio::SpoolFile> spool_;
    uint64_t offset_, size_;
};

// Four decimals; magnitudes under 0.00005 become 0 so a tiny negative never prints as -0.0000.
// Example: 612 gives "612.0000" and -0.00003 gives "0.0000".
std::string Num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", std::fabs(v) < 5e-5 ? 0.0 : v);
    return buf;
}

// A password as the standard security handler (revisions 2 and 3) takes it: PDFDocEncoding.
bool ToPdfDoc(const std::string& utf8, std::string& out) {
    // False when the text has a character PDFDocEncoding lacks; such characters become '?' in
    // `out`.
    return QUtil::utf8_to_pdf_doc(utf8, out, '?');
}

// Sets `error` to context and detail; when memory is too short for that, to a text that fits the
// room every string has without allocating.
void SetError(std::string& error, const char* context, const char* detail) noexcept {
    try {
        error.assign(context);
        error.append(detail);
    } catch (...) {
        error.assign("out of memory");
    }
}

// Runs the body of a public operation: whatever it throws becomes the operation's failure value
// (0 or 0.0), with `context` and the reason in `error`.
template <typename Body>
auto Guarded(std::string& error, const char* context, Body&& body) noexcept -> decltype(body()) {
    // The body's return type sets the result type, so an int body yields 0 and a double body 0.0
    // on any exception. Fail calls inside the body have already set `error` and return 0 without
    // throwing.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        SetError(error, context, "out of memory");
    } catch (const std::exception& e) {
        SetError(error, context, e.what());
    } catch (...) {
        SetError(error, context, "unexpected error");
    }
    // Value-initialised result: 0 for int, 0.0 for double.
    return {};
}

}  // namespace

struct Document {
    // Open means `pdf` is usable. NeedsPassword and Unsupported come from LoadFromFile, leave
    // `pdf` null, and make most calls refuse the document until TestPassword opens it.
    enum class Lock { Open, NeedsPassword, Unsupported };
    std::shared_ptr<QPDF> pdf;
    std::shared_ptr<std::vector<uint8_t>> source;  // a loaded file's bytes, read in place by qpdf
    std::string sourceName;
    Lock lock = Lock::Open;
    // Read only by SaveToFile, and only when no Encrypt call is in effect.
    bool removeEncryption = false;
    QPDFObjectHandle page;  // the page that page calls act on
    // The image to draw: its pieces, each an image XObject in its place in the picture.
    struct Piece {
        std::string name;
        uint32_t x, y, width, height;
    };
    // Replaced by each AddImageFromFile, so DrawImage always places the image added last.
    std::vector<Piece> image;
    // The whole picture's size in pixels; DrawImage scales each piece's pixel rectangle by it.
    uint32_t imageWidth = 0, imageHeight = 0;
    // Counts images added to this document, giving each its number and its XObject name.
    int imageCount = 0;
    // 1 for points, 72/25.4 for millimetres, 72 for inches.
    double unit = 1.0;  // points per unit
    bool originTop = false;
    bool compressImages = true;
    std::shared_ptr<fileio::SpoolFile> spool;
    std::vector<std::shared_ptr<Document>> keepAlive;  // documents whose pages were appended here
    struct {
        bool on = false;
        std::string owner, user;
        int strength = 0;
        // -4 has every bit set except the lowest two, so every permission is granted unless
        // Encrypt stores another value.
        int permissions = -4;
    } encryption;

    // Appends a Letter page (612 by 792 points) with empty resources at the end of the page tree,
    // and makes it the page later calls act on.
    void AddPage() {
        QPDFObjectHandle p = pdf->makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << >> >>"));
        QPDFPageDocumentHelper(*pdf).addPage(p, false);
        page = p;
    }
    // Width and height of the page's MediaBox in points; fabs keeps them positive when a box lists
    // its corners in reverse order. False without a page or with a box that is not a rectangle.
    bool PageSizePoints(double& w, double& h) {
        if (!page.isInitialized() || !page.isDictionary()) return false;
        QPDFObjectHandle box = QPDFPageObjectHelper(page).getMediaBox(false);
        if (!box.isRectangle()) return false;
        const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
        w = std::fabs(r.urx - r.llx);
        h = std::fabs(r.ury - r.lly);
        return true;
    }
};

namespace {

// The current page's size in the document's units; false without a page.
bool PageSizeInUnits(Document* d, double& w, double& h) {
    // Example: a Letter page in millimetres gives 612 / 2.8346 = 215.9 by 279.4.
    if (!d || !d->PageSizePoints(w, h)) return false;
    w /= d->unit;
    h /= d->unit;
    return true;
}

}  // namespace

PdfLibrary::PdfLibrary() : threads_(imaging::PageThreads()) {
    UseSystemRandom();
}

PdfLibrary::~PdfLibrary() = default;

// Empty context, so LastError holds only the reason.
int PdfLibrary::Fail(const char* why) noexcept {
    SetError(error_, "", why);
    return 0;
}

int PdfLibrary::Fail(const std::string& why) noexcept {
    return Fail(why.c_str());
}

// Handles start at 1 and current_ is 0 once its document is released, so then nothing is found and
// the result is null.
Document* PdfLibrary::Current() noexcept {
    auto it = documents_.find(current_);
    return it == documents_.end() ? nullptr : it->second.get();
}

// Handles come from a counter that is never reset, so a released handle is not given out again.
int PdfLibrary::NewDocument() noexcept {
    return Guarded(error_, "cannot make a document: ", [&] {
        auto doc = std::make_shared<Document>();
        doc->pdf = QPDF::create();
        doc->pdf->setSuppressWarnings(true);
        doc->pdf->emptyPDF();
        doc->spool = std::make_shared<fileio::SpoolFile>();
        doc->AddPage();
        const int handle = nextHandle_++;
        documents_[handle] = doc;
        current_ = handle;
        return handle;
    });
}

// Only the scale changes: page sizes already set and images already drawn keep their points.
int PdfLibrary::SetMeasurementUnits(int units) noexcept {
    Document* d = Current();
    if (!d) return Fail("no document");
    switch (units) {
        case 0:
            d->unit = 1.0;
            break;
        case 1:
            d->unit = kPointsPerMm;
            break;
        case 2:
            d->unit = 72.0;
            break;
        default:
            return Fail("unknown units");
    }
    return 1;
}

// Affects only how DrawImage reads y; PageWidth and PageHeight do not depend on it.
int PdfLibrary::SetOrigin(int origin) noexcept {
    Document* d = Current();
    if (!d) return Fail("no document");
    if (origin != 0 && origin != 1) return Fail("unknown origin");
    d->originTop = origin == 1;
    return 1;
}

// Counts every page after adding, loaded ones included: a loaded three-page file gives 4.
int PdfLibrary::NewPage() noexcept {
    Document* d = Current();
    if (!d || d->lock != Document::Lock::Open) return Fail("no open document");
    return Guarded(error_, "cannot add a page: ", [&] {
        d->AddPage();
        return static_cast<int>(QPDFPageDocumentHelper(*d->pdf).getAllPages().size());
    });
}

int PdfLibrary::SetPageSize(const std::string& formName) noexcept {
    Document* d = Current();
    if (!d || !d->page.isInitialized()) return Fail("no page");
    return Guarded(error_, "cannot set the page size: ", [&] {
        PaperSize size;
        // An unknown form name still returns 1, leaving the MediaBox untouched.
        if (!PaperSizeForForm(formName, size)) return 1;  // an unknown form keeps the page's size
        // Example: a 210 by 297 mm form gives a MediaBox of 595.2756 by 841.8898.
        const double w = size.widthMm * kPointsPerMm, h = size.heightMm * kPointsPerMm;
        d->page.replaceKey("/MediaBox",
                           QPDFObjectHandle::parse("[0 0 " + Num(w) + " " + Num(h) + "]"));
        return 1;
    });
}

// Read when AddImageFromFile runs, so a change affects only images added afterwards.
int PdfLibrary::SetImageCompression(int compress) noexcept {
    Document* d = Current();
    if (!d) return Fail("no document");
    d->compressImages = compress != 0;
    return 1;
}

namespace {

// An image XObject of the document, its data kept in the document's scratch file until it is
// written.
QPDFObjectHandle MakeImageObject(Document& d, pdfimage::PdfImage& img) {
    // A loaded document has no scratch file until its first image; NewDocument makes one at once.
    if (!d.spool) d.spool = std::make_shared<fileio::SpoolFile>();
    uint64_t offset = 0;
    if (!d.spool->Append(img.data.data(), img.data.size(), offset))
        throw std::runtime_error("cannot keep the image data");
    const uint64_t size = img.data.size();
    // Swapping with an empty vector frees the buffer, as the bytes now live in the scratch file;
    // only offset and size are kept.
    std::vector<uint8_t>().swap(img.data);

    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(img.width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(img.height));
    if (!img.palette.empty()) {
        QPDFObjectHandle indexed = QPDFObjectHandle::newArray();
        indexed.appendItem(QPDFObjectHandle::newName("/Indexed"));
        indexed.appendItem(QPDFObjectHandle::newName("/DeviceRGB"));
        // The Indexed high value is the entry count minus one: a 768-byte palette of 256 RGB
        // entries gives 255.
        indexed.appendItem(
            QPDFObjectHandle::newInteger(static_cast<long long>(img.palette.size() / 3) - 1));
        indexed.appendItem(
            QPDFObjectHandle::newString(std::string(img.palette.begin(), img.palette.end())));
        dict.replaceKey("/ColorSpace", indexed);
    } else {
        dict.replaceKey("/ColorSpace",
                        QPDFObjectHandle::newName(img.colours == 3 ? "/DeviceRGB" : "/DeviceGray"));
    }
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(img.bitsPerComponent));
    // Decode [1 0] swaps what 0 and 1 samples mean.
    if (img.invert) dict.replaceKey("/Decode", QPDFObjectHandle::parse("[1 0]"));
    QPDFObjectHandle filter = QPDFObjectHandle::newNull(), parms = QPDFObjectHandle::newNull();
    if (img.filter == pdfimage::PdfImage::Filter::CCITTG4) {
        filter = QPDFObjectHandle::newName("/CCITTFaxDecode");
        // K -1 selects pure two-dimensional Group 4 coding; Columns and Rows give the decoder the
        // image size.
        parms = QPDFObjectHandle::parse("<< /K -1 /Columns " + std::to_string(img.width) +
                                        " /Rows " + std::to_string(img.height) + " >>");
    } else {  // level 0 (no compression) still writes a zlib stream, of stored blocks
        filter = QPDFObjectHandle::newName("/FlateDecode");
        // Predictor 1 means none, so parameters are written only for other predictors, with the
        // colour count, depth and width the decoder needs to undo them.
        if (img.predictor != 1)
            parms = QPDFObjectHandle::parse("<< /Predictor " + std::to_string(img.predictor) +
                                            " /Colors " + std::to_string(img.colours) +
                                            " /BitsPerComponent " +
                                            std::to_string(img.bitsPerComponent) + " /Columns " +
                                            std::to_string(img.width) + " >>");
    }
    QPDFObjectHandle stream = d.pdf->newStream();
    stream.replaceDict(dict);
    // The data is already encoded; filter and parameters only describe it, and SaveToFile writes
    // it unchanged.
    stream.replaceStreamData(std::make_shared<SpoolSlice>(d.spool, offset, size), filter, parms);
    // Indirect, so the XObject dictionary refers to it by reference.
    return d.pdf->makeIndirectObject(stream);
}

}  // namespace

int PdfLibrary::AddImageFromFile(const std::filesystem::path& path, int /*colour*/) noexcept {
    Document* d = Current();
    if (!d || d->lock != Document::Lock::Open || !d->page.isInitialized()) return Fail("no page");
    return Guarded(error_, "cannot add the image: ", [&] {
        std::string why;
        // imageFile_ is reused from call to call, so its memory grows to the largest file read.
        if (!fileio::ReadAll(path, kMaxImageFileBytes, imageFile_, why, threads_))
            return Fail("image file: " + why);
        pdfimage::PdfPicture picture;
        // Compression off passes level 0, which still gives Flate data, of stored blocks.
        if (!pdfimage::MakePdfPicture(imageFile_, d->compressImages ? level_ : 0, threads_,
                                      filtered_, picture, why))
            return Fail("image: " + why);

        // Resources and their XObject dictionary are made when missing, as a loaded or copied page
        // may lack them.
        QPDFObjectHandle resources = d->page.getKey("/Resources");
        if (!resources.isDictionary()) {
            resources = QPDFObjectHandle::newDictionary();
            d->page.replaceKey("/Resources", resources);
        }
        QPDFObjectHandle xobjects = resources.getKey("/XObject");
        if (!xobjects.isDictionary()) {
            xobjects = QPDFObjectHandle::newDictionary();
            resources.replaceKey("/XObject", xobjects);
        }
        const int number = ++d->imageCount;
        std::vector<Document::Piece> shown;
        for (pdfimage::PdfImage& img : picture.pieces) {
            // Names: image 3's first piece is /Im3, the next /Im3_1, then /Im3_2; a name already
            // present gets "x" appended until free, for example /Im3x.
            std::string name = "/Im" + std::to_string(number);
            if (!shown.empty()) name += "_" + std::to_string(shown.size());
            while (xobjects.hasKey(name)) name += "x";
            xobjects.replaceKey(name, MakeImageObject(*d, img));
            shown.push_back(Document::Piece{name, img.x, img.y, img.width, img.height});
        }
        // Earlier images' XObjects stay in the page resources; only the piece list DrawImage uses
        // is replaced.
        d->image = std::move(shown);
        d->imageWidth = picture.width;
        d->imageHeight = picture.height;
        return number;
    });
}

double PdfLibrary::PageWidth() noexcept {
    return Guarded(error_, "cannot read the page size: ", [&]() -> double {
        double w = 0, h = 0;
        // Fail's int 0 becomes 0.0.
        return PageSizeInUnits(Current(), w, h) ? w : Fail("no page");
    });
}

double PdfLibrary::PageHeight() noexcept {
    return Guarded(error_, "cannot read the page size: ", [&]() -> double {
        double w = 0, h = 0;
        return PageSizeInUnits(Current(), w, h) ? h : Fail("no page");
    });
}

int PdfLibrary::DrawImage(double left, double top, double right, double bottom, int o1, int o2,
                          int o3) noexcept {
    return Guarded(error_, "cannot draw: ", [&] {
        Document* d = Current();
        double pw = 0, ph = 0;
        if (!d || !d->PageSizePoints(pw, ph)) return Fail("no page");
        if (d->image.empty()) return Fail("no image to draw");
        // Only fill without alignment or rotation is drawn; any other option fails.
        if (o1 != 0 || o2 != 0 || o3 != 0) return Fail("unsupported drawing options");
        if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
            !std::isfinite(bottom))
            return Fail("bad rectangle");
        // Converts to points; x never depends on the origin.
        const double x0 = left * d->unit, x1 = right * d->unit;
        double y0 = top * d->unit, y1 = bottom * d->unit;
        // With the top origin y counts down from the page's top edge, so subtracting from the page
        // height ph gives PDF's bottom-up y. Example: on a 792-point page, top 0 and bottom 792
        // become 792 and 0.
        if (d->originTop) {
            y0 = ph - y0;
            y1 = ph - y1;
        }
        // min and fabs accept the corners in either order.
        const double x = std::min(x0, x1), y = std::min(y0, y1), w = std::fabs(x1 - x0),
                     h = std::fabs(y1 - y0);
        if (w <= 0 || h <= 0) return Fail("empty rectangle");
        // Each piece in its part of the rectangle; their edges meet where the picture's pixels
        // meet (pieces that meet also overlap, so the rounding of their numbers leaves no gap).
        std::string ops;
        // Points per pixel. Example: a 612 by 792 rectangle for a 1000 by 2000 picture gives sx
        // 0.612 and sy 0.396.
        const double sx = w / d->imageWidth, sy = h / d->imageHeight;
        for (const Document::Piece& p : d->image) {
            const double px0 = x + sx * p.x, px1 = x + sx * (p.x + p.width);
            // Picture rows count down from its top while PDF y counts up, so pieces are measured
            // down from y + h. Continuing the example, a piece at row 0 with height 1000 spans y
            // 396 to 792: the top half.
            const double py1 = y + h - sy * p.y, py0 = y + h - sy * (p.y + p.height);
            // cm maps the image's unit square onto the piece's box; q and Q restore the graphics
            // state so one piece's transform does not carry into the next.
            ops += "q " + Num(px1 - px0) + " 0 0 " + Num(py1 - py0) + " " + Num(px0) + " " +
                   Num(py0) + " cm " + p.name + " Do Q\n";
        }
        // false appends after the existing contents, so the image is drawn over what the page
        // already shows.
        QPDFPageObjectHelper(d->page).addPageContents(
            QPDFObjectHandle::newStream(d->pdf.get(), ops), false);
        return 1;
    });
}

int PdfLibrary::LoadFromFile(const std::filesystem::path& path) noexcept {
    return Guarded(error_, "cannot load the PDF: ", [&] {
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        std::string why;
        // The whole file is read into memory; Document keeps the buffer because qpdf reads it in
        // place.
        if (!fileio::ReadAll(path, kMaxPdfBytes, *bytes, why)) return Fail("PDF file: " + why);
        auto doc = std::make_shared<Document>();
        doc->source = bytes;
        doc->sourceName = path.filename().u8string();
        try {
            auto pdf = QPDF::create();
            pdf->setSuppressWarnings(true);
            // With a null password qpdf tries the empty one, so a file whose user password is
            // empty opens here.
            pdf->processMemoryFile(doc->sourceName.c_str(),
                                   reinterpret_cast<const char*>(bytes->data()), bytes->size(),
                                   nullptr);
            // Forces the page tree to be read so a broken one fails inside this try, not in a
            // later call.
            QPDFPageDocumentHelper(*pdf).getAllPages();  // the page tree must be usable
            doc->pdf = pdf;
            doc->lock = Document::Lock::Open;
        } catch (const QPDFExc& e) {
            // Password and unsupported errors still register the document, with null `pdf` and a
            // lock; TestPassword can open it later.
            if (e.getErrorCode() == qpdf_e_password) {
                doc->lock = Document::Lock::NeedsPassword;
            } else if (e.getErrorCode() == qpdf_e_unsupported) {
                doc->lock = Document::Lock::Unsupported;
            } else {
                return Fail(std::string("not a readable PDF: ") + e.what());
            }
        } catch (const std::bad_alloc&) {
            // Rethrown so Guarded reports "out of memory".
            throw;
        } catch (const std::exception& e) {
            return Fail(std::string("not a readable PDF: ") + e.what());
        }
        if (doc->pdf) {
            std::vector<QPDFPageObjectHelper> pages =
                QPDFPageDocumentHelper(*doc->pdf).getAllPages();
            // The last page becomes the current page; a document without pages has none, and page
            // calls fail.
            if (!pages.empty()) doc->page = pages.back().getObjectHandle();
        }
        const int handle = nextHandle_++;
        documents_[handle] = doc;
        current_ = handle;
        // Returns 1, not the handle; SelectedDocument gives the handle.
        return 1;
    });
}

int PdfLibrary::TestPassword(const std::string& password) noexcept {
    Document* d = Current();
    if (!d) return Fail("no document");
    // Answered before any parse: this document's lock is never lifted.
    if (d->lock == Document::Lock::Unsupported) return 4;
    return Guarded(error_, "cannot test the password: ", [&] {
        // An open unencrypted document gives 3. An open encrypted one, opened by an empty user
        // password or an earlier test, is parsed again to tell which password this is.
        if (d->lock == Document::Lock::Open && !d->pdf->isEncrypted()) return 3;
        // Only a loaded document has source bytes to parse again.
        if (!d->source) return Fail("not a loaded document");
        // The password as Encrypt stores it (PDFDocEncoding) first, then as given: qpdf does not
        // convert a UTF-8 password for these revisions.
        std::string stored;
        // True only when the two encodings differ, as for non-ASCII text; otherwise one attempt
        // with the text as given is made.
        const bool converts = ToPdfDoc(password, stored) && stored != password;
        try {
            auto pdf = QPDF::create();
            pdf->setSuppressWarnings(true);
            try {
                pdf->processMemoryFile(
                    d->sourceName.c_str(), reinterpret_cast<const char*>(d->source->data()),
                    d->source->size(), converts ? stored.c_str() : password.c_str());
            } catch (const QPDFExc& e) {
                // The retry with the bytes as given follows only a password error on the converted
                // form; other errors go to the outer handlers.
                if (!converts || e.getErrorCode() != qpdf_e_password) throw;
                pdf = QPDF::create();
                pdf->setSuppressWarnings(true);
                pdf->processMemoryFile(d->sourceName.c_str(),
                                       reinterpret_cast<const char*>(d->source->data()),
                                       d->source->size(), password.c_str());
            }
            // 2 when the owner password matched, else 1 for the user password.
            const int result = pdf->ownerPasswordMatched() ? 2 : 1;
            // The fresh parse replaces the document's qpdf object, opens it, and makes its last
            // page current.
            d->pdf = pdf;
            d->lock = Document::Lock::Open;
            std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*pdf).getAllPages();
            d->page = pages.empty() ? QPDFObjectHandle() : pages.back().getObjectHandle();
            return result;
        } catch (const QPDFExc& e) {
            // Other qpdf errors, a wrong password among them, give 0 with qpdf's message.
            if (e.getErrorCode() == qpdf_e_unsupported) return 4;
            return Fail(e.what());
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            return Fail(e.what());
        }
    });
}

int PdfLibrary::RemoveEncryption() noexcept {
    Document* d = Current();
    if (!d || d->lock != Document::Lock::Open) return Fail("no open document");
    // Only a flag; SaveToFile reads it, and an Encrypt call takes precedence.
    d->removeEncryption = true;
    return 1;
}

int PdfLibrary::SelectDocument(int handle) noexcept {
    // Only handles in the map are accepted, so released or appended ones fail.
    if (!documents_.count(handle)) return Fail("no such document");
    current_ = handle;
    return 1;
}

int PdfLibrary::AppendDocument(int handle) noexcept {
    Document* d = Current();
    auto it = documents_.find(handle);
    if (!d || it == documents_.end()) return Fail("no such document");
    if (it->second.get() == d) return Fail("a document cannot be appended to itself");
    if (d->lock != Document::Lock::Open || it->second->lock != Document::Lock::Open)
        return Fail("document not open");
    return Guarded(error_, "cannot append: ", [&] {
        std::shared_ptr<Document> src = it->second;
        // Room first: once pages are copied, nothing may fail before `src` is kept.
        d->keepAlive.reserve(d->keepAlive.size() + 1);
        QPDFPageDocumentHelper target(*d->pdf);
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*src->pdf).getAllPages()) {
            // Copies the page and the objects it refers to; their stream data is read from the
            // source's qpdf object while writing.
            QPDFObjectHandle copy = d->pdf->copyForeignObject(page.getObjectHandle());
            target.addPage(copy, false);
            // The last copied page becomes the current page; with no pages it stays as it was.
            d->page = copy;
        }
        // The copied pages read their image data from the appended document when written.
        d->keepAlive.push_back(std::move(src));
        // The handle goes away but the Document lives on in keepAlive.
        documents_.erase(it);
        return 1;
    });
}

int PdfLibrary::PermissionValue(int print, int copy, int change, int addNotes, int fillFields,
                                int accessibility, int assemble, int printFull) noexcept {
    // Bits 1-2 are 0, 7-8 and 13-32 are 1 (PDF 1.7, table 22); the others grant.
    uint32_t p = 0xFFFFF0C0u;
    // Bit n in the PDF's count, from 1, is 1u << (n - 1): print is bit 3. Example: only print
    // granted gives 0xFFFFF0C4, returned as -3900; none granted gives -3904.
    if (print) p |= 1u << 2;
    if (change) p |= 1u << 3;
    if (copy) p |= 1u << 4;
    if (addNotes) p |= 1u << 5;
    if (fillFields) p |= 1u << 8;
    if (accessibility) p |= 1u << 9;
    if (assemble) p |= 1u << 10;
    if (printFull) p |= 1u << 11;
    return static_cast<int>(p);
}

namespace {

// The password as the PDF keeps it for `strength`: UTF-8 as it is for revision 6, PDFDocEncoding
// for the older ones. False when the PDF cannot keep it exactly.
bool StoredPassword(const std::string& password, int strength, std::string& stored) {
    // A NUL would cut the password short, as SaveToFile passes it to qpdf as a C string.
    if (password.find('\0') != std::string::npos) return false;
    // Revision 6 keeps the first 127 bytes of a password: a longer one would not be the one typed.
    if (strength == PdfLibrary::kAes256) {
        stored = password;
        return password.size() <= 127;
    }
    return ToPdfDoc(password, stored);
}

}  // namespace

bool PdfLibrary::PasswordFits(const std::string& password, int strength) noexcept {
    try {
        std::string stored;
        return StoredPassword(password, strength, stored);
    } catch (...) {
        return false;
    }
}

int PdfLibrary::Encrypt(const std::string& owner, const std::string& user, int strength,
                        int permissions) noexcept {
    Document* d = Current();
    if (!d || d->lock != Document::Lock::Open) return Fail("no open document");
    // Only 0, 1 and kAes256 are accepted.
    if (strength != 0 && strength != 1 && strength != kAes256)
        return Fail("unknown encryption strength");
    return Guarded(error_, "cannot set the encryption: ", [&] {
        std::string o, u;
        // Both passwords are checked before anything is stored, so a failure leaves earlier
        // Encrypt settings as they were.
        if (!StoredPassword(owner, strength, o) || !StoredPassword(user, strength, u))
            return Fail(
                "the password has characters that PDF passwords of this strength cannot hold");
        d->encryption.owner = std::move(o);
        d->encryption.user = std::move(u);
        d->encryption.on = true;
        d->encryption.strength = strength;
        // Stored as given; SaveToFile reads its bits, and Encrypt does not check it.
        d->encryption.permissions = permissions;
        return 1;
    });
}

int PdfLibrary::SaveToFile(const std::filesystem::path& path) noexcept {
    Document* d = Current();
    if (!d || d->lock != Document::Lock::Open) return Fail("no open document");
    return Guarded(error_, "cannot save: ", [&] {
        std::string why;
        // The callback writes the document to the temporary file; it reports failure by returning
        // false with `why` set.
        const bool ok = fileio::ReplaceAtomically(
            path,
            [&](FILE* f) {
                // Catches exceptions, a failed SpoolSlice read among them, because the callback
                // reports success by its bool result.
                try {
                    Pl_StdioFile out("pdf", f);
                    QPDFWriter w(*d->pdf);
                    w.setOutputPipeline(&out);
                    w.setDecodeLevel(qpdf_dl_none);  // images are written as they were given
                    // Compresses streams that arrive uncompressed, such as the content streams
                    // DrawImage adds.
                    w.setCompressStreams(true);
                    w.setObjectStreamMode(qpdf_o_generate);
                    const auto& e = d->encryption;
                    const uint32_t p = static_cast<uint32_t>(e.permissions);
                    // Reads permission bit n counting from 1, as PDF counts: bit(3) is print.
                    auto bit = [p](int n) { return ((p >> (n - 1)) & 1u) != 0; };
                    if (e.on && e.strength == kAes256) {
                        // No printing without bit 3; full quality with bit 12 too, else low.
                        const qpdf_r3_print_e print =
                            bit(3) ? (bit(12) ? qpdf_r3p_full : qpdf_r3p_low) : qpdf_r3p_none;
                        // Bits map as 10 accessibility, 5 extract, 11 assemble, 6 annotate, 9 fill
                        // forms, 4 modify; the last argument also encrypts metadata.
                        w.setR6EncryptionParameters(e.user.c_str(), e.owner.c_str(), bit(10),
                                                    bit(5), bit(11), bit(6), bit(9), bit(4), print,
                                                    true);
                    } else if (e.on && e.strength == 0) {
                        // Revision 2 has four permissions only: print, modify, extract and
                        // annotate, bits 3 to 6.
                        w.setR2EncryptionParametersInsecure(e.user.c_str(), e.owner.c_str(), bit(3),
                                                            bit(4), bit(5), bit(6));
                    } else if (e.on) {
                        const qpdf_r3_print_e print =
                            bit(3) ? (bit(12) ? qpdf_r3p_full : qpdf_r3p_low) : qpdf_r3p_none;
                        w.setR3EncryptionParametersInsecure(e.user.c_str(), e.owner.c_str(),
                                                            bit(10), bit(5), bit(11), bit(6),
                                                            bit(9), bit(4), print);
                    } else if (d->removeEncryption || !d->pdf->isEncrypted()) {
                        // Without Encrypt: drops the loaded file's encryption when asked or when
                        // there is none; otherwise the writer keeps the encryption the file was
                        // loaded with.
                        w.setPreserveEncryption(false);
                    }
                    w.write();
                    return true;
                } catch (const std::exception& ex) {
                    why = ex.what();
                    return false;
                }
            },
            why);
        if (!ok) return Fail("cannot save: " + why);
        return 1;
    });
}

int PdfLibrary::ReleaseDocument(int handle) noexcept {
    auto it = documents_.find(handle);
    if (it == documents_.end()) return Fail("no such document");
    // Drops the map's share; a document appended elsewhere stays alive through that one's
    // keepAlive.
    documents_.erase(it);
    // The current handle is cleared only when it is the one released.
    if (current_ == handle) current_ = 0;
    // Reusable image buffers are given back only once no document is left.
    if (documents_.empty()) {
        std::vector<uint8_t>().swap(imageFile_);
        std::vector<uint8_t>().swap(filtered_);
    }
    return 1;
}

int PdfLibrary::SetDocumentInfo(const std::string& title, const std::string& producer) noexcept {
    Document* d = Current();
    if (!d || d->lock != Document::Lock::Open) return Fail("no open document");
    return Guarded(error_, "cannot set the document information: ", [&] {
        QPDFObjectHandle trailer = d->pdf->getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        // A missing or non-dictionary Info is replaced by a new indirect dictionary in the
        // trailer.
        if (!info.isDictionary()) {
            info = d->pdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        QPDFObjectHandle existing = info.getKey("/Title");
        // Title is set only for a non-empty `title` and when the document has no non-empty Title
        // string.
        if (!title.empty() && !(existing.isString() && !existing.getUTF8Value().empty()))
            info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title));
        // Producer and CreationDate are replaced on each call; the date is this call's time, not
        // the save's.
        info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(producer));
        info.replaceKey("/CreationDate", QPDFObjectHandle::newString(QUtil::qpdf_time_to_pdf_time(
                                             QUtil::get_current_qpdf_time())));
        return 1;
    });
}

}  // namespace pdflib
