// Plays the printer driver against a running Pellacor.
//
//   driverclient job [--name DOC] [--mono] [--form NAME] [--landscape] [--pdf PATH] PAGEFILE...
//       CMD_STARTDOC, one CMD_ADD_PAGE per page file, CMD_ENDDOC; a line per page with its time,
//       then pages, seconds and pages per second, and with --pdf the saved PDF's size
//   driverclient raw [--command N] [--job N] [--chunks 1,7,4000] [--send BYTES]
//       one packet written in pieces; --send stops after that many bytes and closes
//   driverclient bench [--packets N]      round-trip latency, Pellacor beside a bare echo pipe
//   driverclient stress [--clients N] [--packets N]   many clients at once, replies checked
//   driverclient echo-server --pipe NAME [--window]   the bench's floors: echoes packets, with
//       --window after sending each to a window on another thread
//   driverclient close                    closes Pellacor's hidden window
// Common: --pipe NAME (default: this session's Pellacor pipe), --wait MS (to connect).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "tools/driver_bench.h"
#include "tools/pipe_client.h"

namespace {

struct Options {
    std::wstring mode;
    std::wstring pipeName = client::DefaultPipeName();
    DWORD waitMs = 10000;
    std::wstring documentName = L"Sample document";
    int32_t colorMode = 0;
    std::wstring formName = L"Letter";
    int32_t orientation = 1;
    int32_t command = 4711;
    int32_t jobId = 0;
    std::vector<size_t> chunks;
    size_t sendBytes = kPipePacketSize;
    bool viaWindow = false;
    int clients = 16;
    int packets = 2000;
    std::vector<std::wstring> pages;
    std::wstring pdfPath;
};

std::vector<size_t> ParseSizes(const wchar_t* text) {
    std::vector<size_t> sizes;
    for (const wchar_t* p = text; *p != 0;) {
        wchar_t* end = nullptr;
        sizes.push_back(std::wcstoul(p, &end, 10));
        p = *end == L',' ? end + 1 : end;
        if (end == p && *p != 0) break;
    }
    return sizes;
}

bool Parse(int argc, wchar_t** argv, Options& o) {
    if (argc < 2) return false;
    o.mode = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::wstring a = argv[i];
        auto next = [&]() -> const wchar_t* { return i + 1 < argc ? argv[++i] : L""; };
        if (a == L"--pipe")
            o.pipeName = next();
        else if (a == L"--wait")
            o.waitMs = std::wcstoul(next(), nullptr, 10);
        else if (a == L"--name")
            o.documentName = next();
        else if (a == L"--mono")
            o.colorMode = kColorModeMonochrome;
        else if (a == L"--form")
            o.formName = next();
        else if (a == L"--pdf")
            o.pdfPath = next();
        else if (a == L"--landscape")
            o.orientation = kOrientationLandscape;
        else if (a == L"--command")
            o.command = std::wcstol(next(), nullptr, 10);
        else if (a == L"--job")
            o.jobId = std::wcstol(next(), nullptr, 10);
        else if (a == L"--chunks")
            o.chunks = ParseSizes(next());
        else if (a == L"--send")
            o.sendBytes = std::wcstoul(next(), nullptr, 10);
        else if (a == L"--window")
            o.viaWindow = true;
        else if (a == L"--clients")
            o.clients = std::wcstol(next(), nullptr, 10);
        else if (a == L"--packets")
            o.packets = std::wcstol(next(), nullptr, 10);
        else if (a.rfind(L"--", 0) == 0)
            return false;
        else
            o.pages.push_back(a);
    }
    return true;
}

void PrintReply(const char* what, const PipePacket& reply) {
    std::printf("%s: command %d, job id %d\n", what, reply.command, reply.jobId);
}

class Stopwatch {
public:
    Stopwatch() {
        ::QueryPerformanceFrequency(&frequency_);
        ::QueryPerformanceCounter(&start_);
    }
    double Seconds() const {
        LARGE_INTEGER now;
        ::QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - start_.QuadPart) / frequency_.QuadPart;
    }

private:
    LARGE_INTEGER frequency_, start_;
};

// Size of a file written after `since`, or -1 when there is none.
long long FreshFileSize(const std::wstring& path, const FILETIME& since) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        ::CompareFileTime(&data.ftLastWriteTime, &since) < 0)
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

int RunJob(const Options& o) {
    fw::UniqueKernelHandle pipe = client::Connect(o.pipeName, o.waitMs);
    if (!pipe) {
        std::fprintf(stderr, "driverclient: no Pellacor pipe\n");
        return 2;
    }
    FILETIME started;
    ::GetSystemTimeAsFileTime(&started);
    Stopwatch job;
    PipePacket request = client::MakePacket(CMD_STARTDOC);
    WritePacketString(request.documentName, client::ToU16(o.documentName));
    request.colorMode = o.colorMode;
    PipePacket reply;
    if (!client::RoundTrip(pipe.get(), request, reply)) return 2;
    const int32_t jobId = reply.jobId;
    if (jobId == 0) {
        std::printf("job refused or cancelled\n");
        return 1;
    }
    std::printf("job %d accepted after %.3f s\n", jobId, job.Seconds());
    int failures = 0, number = 0;
    for (const std::wstring& page : o.pages) {
        request = client::MakePacket(CMD_ADD_PAGE, jobId);
        WritePacketString(request.pageFile, client::ToU16(page));
        WritePacketString(request.formName, client::ToU16(o.formName));
        request.orientation = o.orientation;
        Stopwatch one;
        if (!client::RoundTrip(pipe.get(), request, reply)) return 2;
        const bool added = reply.command != 0;
        std::printf("page %d: %.3f s%s\n", ++number, one.Seconds(), added ? "" : " FAILED");
        std::fflush(stdout);
        if (!added) ++failures;
    }
    request = client::MakePacket(CMD_ENDDOC, jobId);
    Stopwatch end;
    if (!client::RoundTrip(pipe.get(), request, reply)) return 2;
    // A PDF saved to disk answers 0 as well: only e-mail delivery answers non-zero.
    std::printf("end: %.3f s, reply %d\n", end.Seconds(), reply.command);
    const double seconds = job.Seconds();
    const int pages = number - failures;
    std::printf("summary: %d pages, %.3f s, %.3f pages/s", pages, seconds,
                seconds > 0 ? pages / seconds : 0.0);
    if (o.pdfPath.empty()) {
        std::printf("\n");
        return failures == 0 ? 0 : 1;
    }
    const long long size = FreshFileSize(o.pdfPath, started);
    if (size < 0) {
        std::printf(", no PDF written\n");
        return 1;
    }
    std::printf(", PDF %lld bytes\n", size);
    return failures == 0 && size > 0 ? 0 : 1;
}

int RunRaw(const Options& o) {
    fw::UniqueKernelHandle pipe = client::Connect(o.pipeName, o.waitMs);
    if (!pipe) return 2;
    PipePacket request = client::MakePacket(o.command, o.jobId);
    WritePacketString(request.documentName, u"raw packet");
    size_t size = o.sendBytes < sizeof request ? o.sendBytes : sizeof request;
    if (!client::WriteInChunks(pipe.get(), &request, size, o.chunks)) return 2;
    if (size < sizeof request) return 0;  // a broken client: close mid-packet
    PipePacket reply;
    if (!client::ReadReply(pipe.get(), reply)) return 2;
    PrintReply("reply", reply);
    bool rest = std::memcmp(reinterpret_cast<char*>(&request) + 8,
                            reinterpret_cast<char*>(&reply) + 8, sizeof reply - 8) == 0;
    std::printf("other fields %s\n", rest ? "unchanged" : "CHANGED");
    return 0;
}

int Close() {
    HWND window = client::FindPellacorWindow();
    if (window == nullptr) return 1;
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: driverclient job|raw|bench|stress|close [options]\n");
        return 2;
    }
    if (o.mode == L"job") return RunJob(o);
    if (o.mode == L"raw") return RunRaw(o);
    if (o.mode == L"bench") return RunBenchmark(o.pipeName, o.waitMs, o.packets);
    if (o.mode == L"stress") return RunStress(o.pipeName, o.waitMs, o.clients, o.packets);
    if (o.mode == L"echo-server") return RunEchoServer(o.pipeName, o.viaWindow);
    if (o.mode == L"close") return Close();
    std::fprintf(stderr, "driverclient: unknown mode\n");
    return 2;
}
