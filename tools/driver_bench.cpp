#include "tools/driver_bench.h"

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "app/pipe_server.h"
#include "tools/pipe_client.h"

namespace {

constexpr int32_t kUnknownCommand = 4711;  // comes back as sent, without a job

struct Figures {
    double medianUs = 0, p99Us = 0, perSecond = 0;
};

bool Measure(HANDLE pipe, int packets, Figures& figures) {
    LARGE_INTEGER frequency, begin, end, start, stop;
    ::QueryPerformanceFrequency(&frequency);
    std::vector<double> latencies;
    latencies.reserve(static_cast<size_t>(packets));
    PipePacket request = client::MakePacket(kUnknownCommand), reply;
    ::QueryPerformanceCounter(&start);
    for (int i = 0; i < packets; ++i) {
        request.jobId = i;
        ::QueryPerformanceCounter(&begin);
        if (!client::RoundTrip(pipe, request, reply) || reply.jobId != i) return false;
        ::QueryPerformanceCounter(&end);
        latencies.push_back(1e6 * double(end.QuadPart - begin.QuadPart) /
                            double(frequency.QuadPart));
    }
    ::QueryPerformanceCounter(&stop);
    std::sort(latencies.begin(), latencies.end());
    figures.medianUs = latencies[latencies.size() / 2];
    figures.p99Us = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    figures.perSecond =
        packets / (double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart));
    return true;
}

void Print(const char* what, const Figures& f) {
    std::printf("%-10s median %8.1f us   p99 %8.1f us   %8.0f round trips/s\n", what, f.medianUs,
                f.p99Us, f.perSecond);
}

struct ProcessFigures {
    DWORD handles = 0;
    SIZE_T privateBytes = 0, workingSet = 0;
};

bool ReadProcessFigures(HANDLE process, ProcessFigures& figures) {
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (!::GetProcessHandleCount(process, &figures.handles) ||
        !::K32GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                                   sizeof memory))
        return false;
    figures.privateBytes = memory.PrivateUsage;
    figures.workingSet = memory.WorkingSetSize;
    return true;
}

}  // namespace

int RunBenchmark(const std::wstring& pipeName, DWORD waitMs, int packets) {
    if (packets <= 0) packets = 2000;
    Figures pellacor, baseline;
    {
        fw::UniqueKernelHandle pipe = client::Connect(pipeName, waitMs);
        if (!pipe || !Measure(pipe.get(), packets, pellacor)) {
            std::fprintf(stderr, "driverclient: Pellacor round trips failed\n");
            return 2;
        }
    }
    // The floor: the same client against an echo server in a process of its own, as Pellacor is.
    std::wstring echoName =
        L"\\\\.\\pipe\\PellacorBenchEcho" + std::to_wstring(::GetCurrentProcessId());
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = L"driverclient echo-server --pipe " + echoName;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION server{};
    if (!::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &server))
        return 2;
    fw::UniqueKernelHandle serverProcess(server.hProcess), serverThread(server.hThread);
    bool ok;
    {
        fw::UniqueKernelHandle pipe = client::Connect(echoName, waitMs);
        ok = pipe && Measure(pipe.get(), packets, baseline);
    }
    ::WaitForSingleObject(serverProcess.get(), 5000);
    if (!ok) return 2;
    std::printf("%d round trips of one %zu-byte packet on one connection\n", packets,
                kPipePacketSize);
    Print("pellacor", pellacor);
    Print("bare pipe", baseline);
    std::printf("ratio of rates (pellacor / bare pipe): %.2f\n",
                pellacor.perSecond / baseline.perSecond);
    return 0;
}

int RunEchoServer(const std::wstring& pipeName) {
    fw::UniqueKernelHandle pipe(::CreateNamedPipeW(pipeName.c_str(), PipeOpenMode(true), kPipeMode,
                                                   1, kPipeBufferSize, kPipeBufferSize,
                                                   kPipeDefaultTimeoutMs, nullptr));
    if (!pipe) return 2;
    if (!::ConnectNamedPipe(pipe.get(), nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED)
        return 2;
    PipePacket packet;
    while (client::ReadReply(pipe.get(), packet)) {
        DWORD written = 0;
        if (!::WriteFile(pipe.get(), &packet, sizeof packet, &written, nullptr)) break;
    }
    return 0;
}

int RunStress(const std::wstring& pipeName, DWORD waitMs, int clients, int packets) {
    HWND window = client::FindPellacorWindow();
    DWORD pid = 0;
    if (window != nullptr) ::GetWindowThreadProcessId(window, &pid);
    fw::UniqueKernelHandle process(
        ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    ProcessFigures before, after;
    bool haveFigures = process && ReadProcessFigures(process.get(), before);

    std::atomic<long> good{0}, bad{0}, lost{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            fw::UniqueKernelHandle pipe = client::Connect(pipeName, waitMs);
            if (!pipe) {
                lost += packets;
                return;
            }
            for (int s = 0; s < packets; ++s) {
                PipePacket request = client::MakePacket(kUnknownCommand, c), reply;
                std::wstring tag =
                    L"client " + std::to_wstring(c) + L" packet " + std::to_wstring(s);
                WritePacketString(request.documentName, client::ToU16(tag));
                WritePacketString(request.pageFile, client::ToU16(tag));
                request.colorMode = s;
                if (!client::RoundTrip(pipe.get(), request, reply)) {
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
        std::printf("pellacor handles: %lu before, %lu after\n", before.handles, after.handles);
        std::printf("pellacor private bytes: %zu kB before, %zu kB after\n",
                    before.privateBytes / 1024, after.privateBytes / 1024);
        std::printf("pellacor working set: %zu kB before, %zu kB after\n", before.workingSet / 1024,
                    after.workingSet / 1024);
    }
    return bad == 0 && lost == 0 ? 0 : 1;
}
