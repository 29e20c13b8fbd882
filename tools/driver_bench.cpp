/*
 * Provides three modes of the pipe tool. RunBenchmark starts two echo servers as child processes
 * of this same program, one with a bare pipe and one that sends a window message for each packet.
 * It connects to both and to Pellacor's pipe, times alternating rounds of request and reply
 * exchanges on each connection, and prints the median, the 99th percentile and the rate.
 * RunEchoServer is the code those children run: it serves one client and writes each packet back.
 * RunStress runs many concurrent clients against Pellacor, compares each reply byte for byte with
 * its request, and prints Pellacor's process figures from before and after.
 */
#include "tools/driver_bench.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "client/pellacor_client.h"
#include "common/pipe_read.h"
#include "tools/driver_jobs.h"
#include "tools/process_figures.h"

namespace {

constexpr int32_t kUnknownCommand = 4711;  // comes back as sent, without a job

struct Figures {
    double medianUs = 0, p99Us = 0, perSecond = 0;
};

// Latencies and time of one side of the comparison, gathered over many short rounds.
struct Side {
    // The connection this side times; the Side only points to it.
    pellacor::Connection* pipe;
    std::vector<double> latencies;
    double seconds = 0;
};

// Sends one request at a time, each with a new job id taken from the sequence shared by all sides,
// so ids stay unique over the whole run. It fails on any error, and on a reply with a different
// job id, which means the reply answered another request. Only the Exchange call is timed: each
// latency is stored in microseconds, and the seconds are summed to give the rate.
bool RunRound(Side& side, int packets, int32_t& sequence) {
    LARGE_INTEGER frequency, begin, end;
    ::QueryPerformanceFrequency(&frequency);
    PipePacket request = pellacor::MakePacket(kUnknownCommand), reply;
    for (int i = 0; i < packets; ++i) {
        request.jobId = ++sequence;
        ::QueryPerformanceCounter(&begin);
        if (side.pipe->Exchange(request, reply, pellacor::kWaitForever) != pellacor::Status::kOk ||
            reply.jobId != sequence)
            return false;
        ::QueryPerformanceCounter(&end);
        double seconds = double(end.QuadPart - begin.QuadPart) / double(frequency.QuadPart);
        side.latencies.push_back(1e6 * seconds);
        side.seconds += seconds;
    }
    return true;
}

// Sorts the latencies and picks values by index. With n = 2000, the median is index 1000 and the
// 99th percentile is min(1999, 1980) = 1980; with n = 1 both are index 0. The rate is the count
// divided by the summed exchange time, not by wall time. It needs n > 0, which holds because each
// side ends with exactly the requested number of packets.
Figures Summarise(Side& side) {
    Figures figures;
    std::sort(side.latencies.begin(), side.latencies.end());
    size_t n = side.latencies.size();
    figures.medianUs = side.latencies[n / 2];
    figures.p99Us = side.latencies[std::min(n - 1, n * 99 / 100)];
    figures.perSecond = double(n) / side.seconds;
    return figures;
}

void Print(const char* what, const Figures& f) {
    std::printf("%-18s median %8.1f us   p99 %8.1f us   %8.0f round trips/s\n", what, f.medianUs,
                f.p99Us, f.perSecond);
}

// If the child could not be started, process stays empty.
struct EchoServer {
    fw::UniqueKernelHandle process;
    std::wstring pipeName;
};

// An echo server in a process of its own, as Pellacor is.
EchoServer StartEchoServer(const wchar_t* suffix, bool viaWindow) {
    EchoServer server;
    server.pipeName =
        L"\\\\.\\pipe\\PellacorBenchEcho" + std::to_wstring(::GetCurrentProcessId()) + suffix;
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = L"driverclient echo-server --pipe " + server.pipeName;
    if (viaWindow) commandLine += L" --window";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                         &startup, &info)) {
        fw::UniqueKernelHandle thread(info.hThread);
        server.process.reset(info.hProcess);
    }
    return server;
}

}  // namespace

int RunBenchmark(const std::wstring& pipeName, DWORD waitMs, int packets) {
    // A count of zero or less falls back to 2000.
    if (packets <= 0) packets = 2000;
    // Two floors: a bare echo pipe, and the same with one SendMessageW per packet to a window on
    // another thread, which is the shape Pellacor has.
    EchoServer bare = StartEchoServer(L"b", false), windowed = StartEchoServer(L"w", true);
    // The floors are servers of our own: only Pellacor's pipe is checked.
    pellacor::Connection pellacorPipe, barePipe, windowedPipe;
    // The && chain stops at the first failure. Pellacor's pipe goes through OpenPipe, and the echo
    // pipes accept any server with ServerCheck::kAny.
    const bool connected = OpenPipe(pellacorPipe, pipeName, waitMs) &&
                           barePipe.Open(bare.pipeName, waitMs, pellacor::ServerCheck::kAny) ==
                               pellacor::Status::kOk &&
                           windowedPipe.Open(windowed.pipeName, waitMs,
                                             pellacor::ServerCheck::kAny) == pellacor::Status::kOk;
    if (!connected) {
        std::fprintf(stderr, "driverclient: cannot connect for the benchmark\n");
        // Terminates only the servers that actually started.
        for (const EchoServer* server : {&bare, &windowed})
            if (server->process) ::TerminateProcess(server->process.get(), 2);
        return 2;
    }
    // Short alternating rounds, so that a busy machine slows every side alike.
    Side sides[] = {{&pellacorPipe, {}, 0}, {&windowedPipe, {}, 0}, {&barePipe, {}, 0}};
    constexpr int kRound = 100;
    int32_t sequence = 0;
    for (int done = 0; done < packets; done += kRound) {
        for (Side& side : sides) {
            if (!RunRound(side, std::min(kRound, packets - done), sequence)) {
                std::fprintf(stderr, "driverclient: round trips failed\n");
                return 2;
            }
        }
    }
    // Closing the client makes the server's read fail, which ends its loop; each child is then
    // given at most 5 s to exit.
    barePipe.Close();
    windowedPipe.Close();
    ::WaitForSingleObject(bare.process.get(), 5000);
    ::WaitForSingleObject(windowed.process.get(), 5000);

    Figures p = Summarise(sides[0]), w = Summarise(sides[1]), b = Summarise(sides[2]);
    std::printf("%d round trips of one %zu-byte packet on one connection, each side\n", packets,
                kPipePacketSize);
    Print("pellacor", p);
    Print("pipe+SendMessageW", w);
    Print("bare pipe", b);
    // A ratio above 1 means Pellacor completes more round trips per second than the floor it is
    // compared with.
    std::printf("ratio of rates: pellacor / bare pipe %.2f, pellacor / pipe+SendMessageW %.2f\n",
                p.perSecond / b.perSecond, p.perSecond / w.perSecond);
    return 0;
}

namespace {

constexpr UINT kEchoMessage = WM_APP + 1;

// Creates a message-only window that answers kEchoMessage with 1, passes its handle back through
// ready, and then pumps messages. A SendMessageW from the pipe thread is handled only while this
// thread retrieves messages. If creation fails, the handle stays null and the waiting loop gives
// up.
DWORD WINAPI WindowThread(LPVOID ready) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return message == kEchoMessage ? 1 : ::DefWindowProcW(hwnd, message, wParam, lParam);
    };
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PellacorBenchEchoWindow";
    ::RegisterClassW(&wc);
    HWND window = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    wc.hInstance, nullptr);
    *static_cast<HWND*>(ready) = window;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    return 0;
}

}  // namespace

int RunEchoServer(const std::wstring& pipeName, bool viaWindow) {
    // volatile makes the polling loop reread the handle the window thread writes. The loop waits
    // up to 5000 ms in steps of 1 ms, and the unsigned tick difference stays correct when the tick
    // count wraps.
    volatile HWND window = nullptr;
    if (viaWindow) {
        fw::UniqueKernelHandle thread(
            ::CreateThread(nullptr, 0, WindowThread, const_cast<HWND*>(&window), 0, nullptr));
        if (!thread) return 2;
        for (DWORD start = ::GetTickCount(); window == nullptr; ::Sleep(1))
            if (::GetTickCount() - start > 5000) return 2;
    }
    // Pellacor's own parameters (docs/driver-protocol.md), for one client.
    fw::UniqueKernelHandle pipe(::CreateNamedPipeW(
        pipeName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
        kPipePacketSize, kPipePacketSize, 5000, nullptr));
    // FILE_FLAG_FIRST_PIPE_INSTANCE makes creation fail if the name is already in use, and with
    // one instance only one client can connect.
    if (!pipe) return 2;
    // ERROR_PIPE_CONNECTED means the client connected between creation and this call, which counts
    // as success.
    if (!::ConnectNamedPipe(pipe.get(), nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED)
        return 2;
    PipePacket packet;
    // Echoes packets until a read fails, for example when the client closes, or until a write
    // fails.
    while (ReadWholePacket(pipe.get(), packet)) {
        if (viaWindow) ::SendMessageW(window, kEchoMessage, 0, reinterpret_cast<LPARAM>(&packet));
        DWORD written = 0;
        if (!::WriteFile(pipe.get(), &packet, sizeof packet, &written, nullptr)) break;
    }
    return 0;
}

// Each client uses its index c in MakePacket, tags both strings with the client and packet
// numbers, and sets colorMode to s. A reply equal to the request byte for byte therefore shows it
// was neither mixed with another client's packet nor changed.
int RunStress(const std::wstring& pipeName, DWORD waitMs, int clients, int packets) {
    fw::UniqueKernelHandle process = OpenPellacorProcess();
    ProcessFigures before, after;
    // Figures are read only when the Pellacor process can be opened; they are printed only when
    // the later read succeeds too.
    bool haveFigures = process && ReadProcessFigures(process.get(), before);

    std::atomic<long> good{0}, bad{0}, lost{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            pellacor::Connection pipe;
            if (pipe.Open(pipeName, waitMs) != pellacor::Status::kOk) {
                // A client that cannot connect counts all its packets as lost; a failed exchange
                // counts the packets still unsent, starting with packet s.
                lost += packets;
                return;
            }
            for (int s = 0; s < packets; ++s) {
                PipePacket request = pellacor::MakePacket(kUnknownCommand, c), reply;
                std::wstring tag =
                    L"client " + std::to_wstring(c) + L" packet " + std::to_wstring(s);
                WritePacketString(request.documentName, pellacor::ToU16(tag));
                WritePacketString(request.pageFile, pellacor::ToU16(tag));
                request.colorMode = s;
                if (pipe.Exchange(request, reply, pellacor::kWaitForever) !=
                    pellacor::Status::kOk) {
                    lost += packets - s;
                    return;
                }
                if (std::memcmp(&request, &reply, sizeof reply) == 0)
                    ++good;
                else
                    ++bad;
            }
        });
    }
    for (auto& t : threads) t.join();
    ::Sleep(500);  // let the connection threads finish and close their instances

    std::printf("%d clients x %d packets: %ld matched, %ld mixed or changed, %ld lost\n", clients,
                packets, good.load(), bad.load(), lost.load());
    if (haveFigures && ReadProcessFigures(process.get(), after)) {
        std::printf("pellacor threads: %lu before, %lu after\n", before.threads, after.threads);
        std::printf("pellacor handles: %lu before, %lu after\n", before.handles, after.handles);
        std::printf("pellacor private bytes: %zu kB before, %zu kB after\n",
                    before.privateBytes / 1024, after.privateBytes / 1024);
        std::printf("pellacor working set: %zu kB before, %zu kB after\n", before.workingSet / 1024,
                    after.workingSet / 1024);
    }
    // Returns 0 only when no reply was mixed or changed and no packet was lost.
    return bad == 0 && lost == 0 ? 0 : 1;
}
