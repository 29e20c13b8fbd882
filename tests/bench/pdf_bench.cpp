// Benchmark of page imaging: the engine (CLead) and the PDF library making the calls a print job
// makes for each page (load, downscale for 75 dpi, temporary TIFF, a PDF page that shows it),
// then the ones that finish the document (encryption, save).
// Usage: pdf_bench MODE OUT.pdf PAGES... [--repeat N] [--encrypt 0|1|2] [--threads N] [--level N]
// [--stages]
//   MODE: colour300, bw300, colour75, bw75
// Prints: mode pages wall_s cpu_s peak_rss_kB bytes; with --stages, the wall time of each step on
// a second line (load, resize, temporary image, add to the PDF, save).
#ifdef _WIN32
#include <windows.h>

#include <psapi.h>
#else
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/file_io.h"
#include "pdf/lead.h"
#include "pdf/pdf_library.h"

namespace {

#ifdef _WIN32
// The same figures from the Windows build, run under Wine beside the native one.
double CpuSeconds() {
    FILETIME created, exited, kernel, user;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return ((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

long PeakRssKb() {
    PROCESS_MEMORY_COUNTERS counters{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}
#else
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
           u.ru_stime.tv_usec / 1e6;
}

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: pdf_bench MODE OUT.pdf PAGES... [--repeat N] [--encrypt 0|1|2]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const std::filesystem::path out = argv[2];
    std::vector<std::string> pages;
    int repeat = 1, encrypt = -1, threads = 0, level = 0;
    bool stages = false;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc)
            repeat = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--encrypt") && i + 1 < argc)
            encrypt = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--level") && i + 1 < argc)
            level = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--stages"))
            stages = true;
        else
            pages.push_back(argv[i]);
    }
    const bool colour = mode.rfind("colour", 0) == 0;
    const int resolution = mode.find("75") != std::string::npos ? 75 : 300;
    const std::filesystem::path temp =
        std::filesystem::temp_directory_path() /
        ("pdf_bench_page_" + std::to_string(getpid()) + ".tif");  // runs side by side stay apart
    fileio::HeldFile held;  // open from the first page to the last, as a job's page image is

    double stage[5] = {};
    auto lap = std::chrono::steady_clock::now();
    auto mark = [&](int i) {
        const auto now = std::chrono::steady_clock::now();
        stage[i] += std::chrono::duration<double>(now - lap).count();
        lap = now;
    };
    const auto start = std::chrono::steady_clock::now();
    const double cpu0 = CpuSeconds();
    CLead lead;
    pdflib::PdfLibrary pdf;
    if (threads > 0) pdf.SetCompressionThreads(threads);
    if (level > 0) pdf.SetCompressionLevel(level);
    int document = 0, pageNumber = 1;
    try {
        for (int r = 0; r < repeat; ++r) {
            for (const std::string& page : pages) {
                if (lead.LoadImageFile(std::filesystem::path(page).wstring(), colour ? 0 : 1, 0,
                                       1) != 0) {
                    std::fprintf(stderr, "load failed: %s: %s\n", page.c_str(),
                                 lead.LastError().c_str());
                    return 1;
                }
                mark(0);
                lead.Method274();
                lead.SetProperty56(3);
                const float w = lead.GetImageWidth(), h = lead.GetImageHeight();
                if (resolution == 75) lead.ResizeImage(w * 0.25f, h * 0.25f, 1);
                mark(1);
                lead.SetXResolution(static_cast<short>(resolution));
                lead.SetYResolution(static_cast<short>(resolution));
                if (!held.IsHeld()) held.Hold(temp);
                lead.SaveImageFile(temp.wstring(), colour ? 6 : 29, colour ? 24 : 1, 0, 0);
                mark(2);
                const double inchW = lead.GetImageWidth() / resolution,
                             inchH = lead.GetImageHeight() / resolution;
                if (pageNumber == 1) {
                    document = pdf.NewDocument();
                    pdf.SetMeasurementUnits(1);
                    pdf.SetOrigin(1);
                } else {
                    pdf.NewPage();
                }
                pdf.SetPageSize("Letter");
                ++pageNumber;
                pdf.SetImageCompression(1);
                if (!pdf.AddImageFromFile(temp, colour ? 1 : 0)) {
                    std::fprintf(stderr, "add image failed: %s\n", pdf.LastError().c_str());
                    return 1;
                }
                const double W = pdf.PageWidth(), H = pdf.PageHeight();
                const double left = (W - inchW * 25.4) * 0.5, top = (H - inchH * 25.4) * 0.5;
                pdf.DrawImage(left, top, W - left, H - top, 0, 0, 0);
                mark(3);
            }
        }
    } catch (const CLeadDispatchError& e) {
        std::fprintf(stderr, "dispatch error: %s\n", e.what());
        return 1;
    }
    if (encrypt >= 0)
        pdf.Encrypt("secret", "secret", encrypt,
                    pdflib::PdfLibrary::PermissionValue(1, 1, 1, 1, 1, 1, 1, 1));
    if (!pdf.SaveToFile(out)) {
        std::fprintf(stderr, "save failed: %s\n", pdf.LastError().c_str());
        return 1;
    }
    pdf.ReleaseDocument(document);
    mark(4);
    held.Release();
    std::filesystem::remove(temp);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s\t%d\t%.3f\t%.3f\t%ld\t%llu\n", mode.c_str(), pageNumber - 1, wall,
                CpuSeconds() - cpu0, PeakRssKb(),
                static_cast<unsigned long long>(std::filesystem::file_size(out)));
    if (stages)
        std::printf("stages_s\tload %.3f\tresize %.3f\ttemp %.3f\tadd %.3f\tsave %.3f\n", stage[0],
                    stage[1], stage[2], stage[3], stage[4]);
    return 0;
}
