// The smallest printer driver's side: prints the page image files named on the command line as
// one job to the Pellacor of this session, as a driver would, and says what became of it.
//
//   print_page.exe "Document name" C:\spool\page1.bmp [C:\spool\page2.bmp ...]
//
// Build with the kit: g++ -std=c++17 -municode -I include print_page.cpp lib/libpellacor_client.a
//                     -ladvapi32 -o print_page.exe
#include <windows.h>

#include <cstdio>

#include "pellacor_client.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: print_page DOCUMENT PAGEFILE...\n");
        return 2;
    }
    pellacor::Connection pipe;
    pellacor::Status status = pipe.Open();
    if (status != pellacor::Status::kOk) {
        std::fprintf(stderr, "print_page: %s\n", pellacor::Describe(status));
        return 2;
    }
    pellacor::Job job(pipe);
    int32_t id = 0;
    status = job.Start(argv[1], /*monochrome=*/false, id);
    if (status != pellacor::Status::kOk || id == 0) {
        std::fprintf(stderr, "print_page: %s\n",
                     status != pellacor::Status::kOk ? pellacor::Describe(status)
                                                     : "the job was cancelled or refused");
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        bool added = false;
        status = job.AddPage(argv[i], L"Letter", /*landscape=*/false, added);
        if (status != pellacor::Status::kOk || !added) {
            std::fprintf(stderr, "print_page: page %d was not taken; the job has ended\n", i - 1);
            return 1;
        }
    }
    bool delivered = false;
    status = job.End(delivered);
    std::printf("job %d: %s\n", static_cast<int>(id),
                status == pellacor::Status::kOk && delivered ? "PDF delivered" : "no PDF");
    return delivered ? 0 : 1;
}
