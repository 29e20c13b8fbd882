// Paper sizes by the names of the Windows spooler's standard forms, as the printer driver names
// them in its page packets.
#pragma once

#include <string>

namespace pdflib {

struct PaperSize {
    double widthMm;
    double heightMm;
};

// Looks up a form name (exact, ignoring case and surrounding blanks). A trailing " Landscape"
// turns the size (width and height swap). False when the name is not a standard form.
bool PaperSizeForForm(const std::string& formName, PaperSize& size);

}  // namespace pdflib
