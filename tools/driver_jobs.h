// Print jobs of the driver client: one job with its timings, a soak run of many short jobs, and
// Pellacor's figures.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/pellacor_client.h"

struct JobOptions {
    std::wstring pipeName;
    DWORD waitMs = 10000;
    std::wstring documentName = L"Sample document";
    int32_t colorMode = 0;
    std::wstring formName = L"Letter";
    int32_t orientation = 1;
    std::vector<std::wstring> pages;
    std::wstring pdfPath;  // the PDF the job should save, to report its size
    bool accept = false;   // press Create in the destination dialog, as a user would
};

// Connects to Pellacor's pipe `pipeName`; says why on the error stream when it cannot.
bool OpenPipe(pellacor::Connection& pipe, const std::wstring& pipeName, DWORD waitMs);

// CMD_STARTDOC, a CMD_ADD_PAGE per page, CMD_ENDDOC: a line per page with its time, then pages,
// seconds (first page to the end's reply) and pages per second, and the PDF's size. 0 when every
// page was taken and, with a PDF path, a PDF was written.
int RunJob(const JobOptions& options);

// `jobs` jobs of the one page options.pages[0] (copied for each job, since Pellacor deletes the
// page files it has imaged); Pellacor's threads, handles and memory at start, middle and end.
int RunSoak(const JobOptions& options, int jobs);

// Pellacor's threads, handles and memory now, peak working set included.
int PrintFigures();
