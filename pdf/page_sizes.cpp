/*
 * Looks up paper sizes in millimetres by form name: PaperSizeForForm trims the name, strips a
 * trailing " landscape" in any case, and scans kForms in order for the first name equal to it
 * ignoring case, swapping width and height when the suffix was there. Trim and EqualNoCase work
 * byte by byte on the narrow string.
 */
#include "pdf/page_sizes.h"

#include <cctype>
#include <cstring>

namespace pdflib {

namespace {

// Millimetres per inch, exact by the definition of the inch.
constexpr double kInch = 25.4;

struct Form {
    const char* name;
    // Listed as the form is fed: some entries, such as Ledger and the Rotated forms, are already
    // wider than tall.
    double width, height;  // millimetres
};

// Expands to two initialisers, width and height in millimetres: IN(8.5, 11) gives 215.9 and 279.4.
#define IN(w, h) (w) * kInch, (h)*kInch

// The spooler's built-in forms (DMPAPER_LETTER = 1 onwards), with their names and sizes.
const Form kForms[] = {
    {"Letter", IN(8.5, 11)},
    {"Letter Small", IN(8.5, 11)},
    {"Tabloid", IN(11, 17)},
    {"Ledger", IN(17, 11)},
    {"Legal", IN(8.5, 14)},
    {"Statement", IN(5.5, 8.5)},
    {"Executive", IN(7.25, 10.5)},
    {"A3", 297, 420},
    {"A4", 210, 297},
    {"A4 Small", 210, 297},
    {"A5", 148, 210},
    {"B4 (JIS)", 257, 364},
    {"B5 (JIS)", 182, 257},
    {"Folio", IN(8.5, 13)},
    {"Quarto", 215, 275},
    {"10x14", IN(10, 14)},
    {"11x17", IN(11, 17)},
    {"Note", IN(8.5, 11)},
    {"Envelope #9", IN(3.875, 8.875)},
    {"Envelope #10", IN(4.125, 9.5)},
    {"Envelope #11", IN(4.5, 10.375)},
    {"Envelope #12", IN(4.75, 11)},
    {"Envelope #14", IN(5, 11.5)},
    {"C size sheet", IN(17, 22)},
    {"D size sheet", IN(22, 34)},
    {"E size sheet", IN(34, 44)},
    {"Envelope DL", 110, 220},
    {"Envelope C5", 162, 229},
    {"Envelope C3", 324, 458},
    {"Envelope C4", 229, 324},
    {"Envelope C6", 114, 162},
    {"Envelope C65", 114, 229},
    {"Envelope B4", 250, 353},
    {"Envelope B5", 176, 250},
    {"Envelope B6", 176, 125},
    {"Envelope", 110, 230},
    {"Envelope Monarch", IN(3.875, 7.5)},
    {"6 3/4 Envelope", IN(3.625, 6.5)},
    {"US Std Fanfold", IN(14.875, 11)},
    {"German Std Fanfold", IN(8.5, 12)},
    {"German Legal Fanfold", IN(8.5, 13)},
    {"B4 (ISO)", 250, 353},
    {"Japanese Postcard", 100, 148},
    {"9x11", IN(9, 11)},
    {"10x11", IN(10, 11)},
    {"15x11", IN(15, 11)},
    {"Envelope Invite", 220, 220},
    {"Letter Extra", IN(9.275, 12)},
    {"Legal Extra", IN(9.275, 15)},
    {"Tabloid Extra", IN(11.69, 18)},
    {"A4 Extra", IN(9.27, 12.69)},
    {"Letter Transverse", IN(8.275, 11)},
    {"A4 Transverse", 210, 297},
    {"Letter Extra Transverse", IN(9.275, 12)},
    {"Super A", 227, 356},
    {"Super B", 305, 487},
    {"Letter Plus", IN(8.5, 12.69)},
    {"A4 Plus", 210, 330},
    {"A5 Transverse", 148, 210},
    {"B5 (JIS) Transverse", 182, 257},
    {"A3 Extra", 322, 445},
    {"A5 Extra", 174, 235},
    {"B5 (ISO) Extra", 201, 276},
    {"A2", 420, 594},
    {"A3 Transverse", 297, 420},
    {"A3 Extra Transverse", 322, 445},
    {"Japanese Double Postcard", 200, 148},
    {"A6", 105, 148},
    {"Japanese Envelope Kaku #2", 240, 332},
    {"Japanese Envelope Kaku #3", 216, 277},
    {"Japanese Envelope Chou #3", 120, 235},
    {"Japanese Envelope Chou #4", 90, 205},
    {"Letter Rotated", IN(11, 8.5)},
    {"A3 Rotated", 420, 297},
    {"A4 Rotated", 297, 210},
    {"A5 Rotated", 210, 148},
    {"B4 (JIS) Rotated", 364, 257},
    {"B5 (JIS) Rotated", 257, 182},
    {"Japanese Postcard Rotated", 148, 100},
    {"Double Japan Postcard Rotated", 148, 200},
    {"A6 Rotated", 148, 105},
    {"Japan Envelope Kaku #2 Rotated", 332, 240},
    {"Japan Envelope Kaku #3 Rotated", 277, 216},
    {"Japan Envelope Chou #3 Rotated", 235, 120},
    {"Japan Envelope Chou #4 Rotated", 205, 90},
    {"B6 (JIS)", 128, 182},
    {"B6 (JIS) Rotated", 182, 128},
    {"12x11", IN(12, 11)},
    {"Japan Envelope You #4", 105, 235},
    {"Japan Envelope You #4 Rotated", 235, 105},
    {"PRC 16K", 146, 215},
    {"PRC 32K", 97, 151},
    {"PRC 32K(Big)", 97, 151},
    {"PRC Envelope #1", 102, 165},
    {"PRC Envelope #2", 102, 176},
    {"PRC Envelope #3", 125, 176},
    {"PRC Envelope #4", 110, 208},
    {"PRC Envelope #5", 110, 220},
    {"PRC Envelope #6", 120, 230},
    {"PRC Envelope #7", 160, 230},
    {"PRC Envelope #8", 120, 309},
    {"PRC Envelope #9", 229, 324},
    {"PRC Envelope #10", 324, 458},
    {"PRC 16K Rotated", 215, 146},
    {"PRC 32K Rotated", 151, 97},
    {"PRC 32K(Big) Rotated", 151, 97},
    {"PRC Envelope #1 Rotated", 165, 102},
    {"PRC Envelope #2 Rotated", 176, 102},
    {"PRC Envelope #3 Rotated", 176, 125},
    {"PRC Envelope #4 Rotated", 208, 110},
    {"PRC Envelope #5 Rotated", 220, 110},
    {"PRC Envelope #6 Rotated", 230, 120},
    {"PRC Envelope #7 Rotated", 230, 160},
    {"PRC Envelope #8 Rotated", 309, 120},
    {"PRC Envelope #9 Rotated", 324, 229},
    {"PRC Envelope #10 Rotated", 458, 324},
};

#undef IN

std::string Trim(const std::string& s) {
    // Bytes are cast to unsigned char because isspace is undefined for negative values other than
    // EOF.
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    // An all-blank string ends with a equal to b, and so gives an empty result.
    return s.substr(a, b - a);
}

bool EqualNoCase(const std::string& a, const char* b) {
    // Checking the length first keeps the loop inside both strings.
    if (a.size() != std::strlen(b)) return false;
    // Case folding is per byte: multi-byte characters must match exactly.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

bool PaperSizeForForm(const std::string& formName, PaperSize& size) {
    std::string name = Trim(formName);
    static const char kLandscape[] = " landscape";
    // The suffix length without its terminating null: 10.
    const size_t n = sizeof kLandscape - 1;
    bool landscape = false;
    // The blank belongs to the suffix and the name must be longer than it, so "A4Landscape" is
    // looked up whole and fails.
    if (name.size() > n && EqualNoCase(name.substr(name.size() - n), kLandscape)) {
        landscape = true;
        // The remainder is trimmed again: "A4   Landscape" leaves "A4", giving 297 x 210.
        name = Trim(name.substr(0, name.size() - n));
    }
    for (const Form& f : kForms) {
        if (EqualNoCase(name, f.name)) {
            // A Rotated form with Landscape turns back: "A4 Rotated Landscape" gives 210 x 297.
            size = landscape ? PaperSize{f.height, f.width} : PaperSize{f.width, f.height};
            return true;
        }
    }
    // An unknown name leaves `size` unchanged.
    return false;
}

}  // namespace pdflib
