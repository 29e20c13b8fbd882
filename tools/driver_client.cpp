// Plays the printer driver against a running Pellacor.
//
//   driverclient job [--name DOC] [--mono] [--form NAME] [--landscape] [--pdf PATH] [--accept]
//       PAGEFILE...   CMD_STARTDOC, one CMD_ADD_PAGE per page file, CMD_ENDDOC; a line per page
//       with its time, then pages, seconds and pages per second, and with --pdf the saved PDF's
//       size; --accept presses Create in the destination dialog
//   driverclient soak [--jobs N] [job options] PAGEFILE   N one-page jobs; Pellacor's threads,
//       handles and memory at start, middle and end
//   driverclient figures                  Pellacor's threads, handles and memory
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

#include "client/pellacor_client.h"
#include "common/class_name.h"
#include "tools/driver_bench.h"
#include "tools/driver_jobs.h"

namespace {

struct Options {
    std::wstring mode;
    std::wstring pipeName = pellacor::SessionPipeName();
    DWORD waitMs = 10000;
    JobOptions job;
    int32_t command = 4711;
    int32_t jobId = 0;
    std::vector<size_t> chunks;
    size_t sendBytes = kPipePacketSize;
    bool viaWindow = false;
    int clients = 16;
    int packets = 2000;
    int jobs = 1000;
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
            o.job.documentName = next();
        else if (a == L"--mono")
            o.job.colorMode = kColorModeMonochrome;
        else if (a == L"--form")
            o.job.formName = next();
        else if (a == L"--pdf")
            o.job.pdfPath = next();
        else if (a == L"--landscape")
            o.job.orientation = kOrientationLandscape;
        else if (a == L"--command")
            o.command = std::wcstol(next(), nullptr, 10);
        else if (a == L"--job")
            o.jobId = std::wcstol(next(), nullptr, 10);
        else if (a == L"--chunks")
            o.chunks = ParseSizes(next());
        else if (a == L"--send")
            o.sendBytes = std::wcstoul(next(), nullptr, 10);
        else if (a == L"--accept")
            o.job.accept = true;
        else if (a == L"--jobs")
            o.jobs = std::wcstol(next(), nullptr, 10);
        else if (a == L"--window")
            o.viaWindow = true;
        else if (a == L"--clients")
            o.clients = std::wcstol(next(), nullptr, 10);
        else if (a == L"--packets")
            o.packets = std::wcstol(next(), nullptr, 10);
        else if (a.rfind(L"--", 0) == 0)
            return false;
        else
            o.job.pages.push_back(a);
    }
    return true;
}

void PrintReply(const char* what, const PipePacket& reply) {
    std::printf("%s: command %d, job id %d\n", what, reply.command, reply.jobId);
}

int RunRaw(const Options& o) {
    pellacor::Connection pipe;
    if (!OpenPipe(pipe, o.pipeName, o.waitMs)) return 2;
    PipePacket request = pellacor::MakePacket(o.command, o.jobId);
    WritePacketString(request.documentName, u"raw packet");
    size_t size = o.sendBytes < sizeof request ? o.sendBytes : sizeof request;
    if (pipe.Write(&request, size, o.chunks, pellacor::kWaitForever) != pellacor::Status::kOk)
        return 2;
    if (size < sizeof request) return 0;  // a broken client: close mid-packet
    PipePacket reply;
    if (pipe.Read(reply, pellacor::kWaitForever) != pellacor::Status::kOk) return 2;
    PrintReply("reply", reply);
    bool rest = std::memcmp(reinterpret_cast<char*>(&request) + 8,
                            reinterpret_cast<char*>(&reply) + 8, sizeof reply - 8) == 0;
    std::printf("other fields %s\n", rest ? "unchanged" : "CHANGED");
    return 0;
}

int Close() {
    HWND window = ::FindWindowW(kPellacorClassName, nullptr);
    if (window == nullptr) return 1;
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: driverclient job|soak|figures|raw|bench|stress|close [options]\n");
        return 2;
    }
    o.job.pipeName = o.pipeName;
    o.job.waitMs = o.waitMs;
    if (o.mode == L"job") return RunJob(o.job);
    if (o.mode == L"soak") return RunSoak(o.job, o.jobs);
    if (o.mode == L"figures") return PrintFigures();
    if (o.mode == L"raw") return RunRaw(o);
    if (o.mode == L"bench") return RunBenchmark(o.pipeName, o.waitMs, o.packets);
    if (o.mode == L"stress") return RunStress(o.pipeName, o.waitMs, o.clients, o.packets);
    if (o.mode == L"echo-server") return RunEchoServer(o.pipeName, o.viaWindow);
    if (o.mode == L"close") return Close();
    std::fprintf(stderr, "driverclient: unknown mode\n");
    return 2;
}
