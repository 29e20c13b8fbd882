/*
 * Hands out one function-local static library, built on the first call and shared by every caller.
 */
#include "pdf/program_pdf_library.h"

pdflib::PdfLibrary& ProgramPdfLibrary() {
    static pdflib::PdfLibrary library;
    return library;
}
