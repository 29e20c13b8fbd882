// The program's one PDF library. It lives on the user-interface thread, which does all PDF work;
// each user selects its own document before acting on it.
#pragma once

#include "pdf/pdf_library.h"

pdflib::PdfLibrary& ProgramPdfLibrary();
