/*
 * Drives print jobs over a pellacor::Connection and reports their timings and Pellacor's process
 * figures. RunJob and RunSoak both open the pipe through OpenPipe and hand each job to SendJob,
 * which sends the start, page and end packets in that order and returns pages taken, the end reply
 * and the job's seconds through its out parameters. RunJob can run a User beside the job to press
 * Create in the destination dialog. RunSoak repeats one-page jobs on one connection and samples
 * figures through ReadProcessFigures.
 */
#include "tools/driver_jobs.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "common/class_name.h"
#include "tools/process_figures.h"

namespace {

// Measures wall time from construction with the performance counter; Seconds divides the tick
// difference by the frequency, so 3,000,000 ticks at 10 MHz give 0.3 s.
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
    // A missing file and one last written before `since` both give -1, so a PDF left over from an
    // earlier run is not taken for this job's.
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        ::CompareFileTime(&data.ftLastWriteTime, &since) < 0)
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Presses Create in the first destination dialog of Pellacor that shows, until stopped.
class User {
public:
    // The thread starts at construction and polls until it has clicked once or the destructor asks
    // it to stop.
    User() : thread_([this] { Watch(); }) {}
    ~User() {
        stop_ = true;
        thread_.join();
    }

private:
    void Watch() {
        // Pellacor's process id is read once, from its hidden window; without that window it stays
        // 0, the owner check below never passes, and nothing is clicked.
        HWND frame = ::FindWindowW(kPellacorClassName, nullptr);
        DWORD pellacor = 0;
        if (frame != nullptr) ::GetWindowThreadProcessId(frame, &pellacor);
        while (!stop_) {
            // #32770 is the standard dialog class; a dialog with this title in another process, or
            // one not yet visible, is left alone.
            HWND dialog = ::FindWindowW(L"#32770", L"Select PDF file destination:");
            DWORD owner = 0;
            if (dialog != nullptr) ::GetWindowThreadProcessId(dialog, &owner);
            if (owner != 0 && owner == pellacor && ::IsWindowVisible(dialog)) {
                ::SendMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
                return;
            }
            ::Sleep(10);
        }
    }

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// One job on `pipe`; false when the pipe broke. `pagesTaken` counts the pages Pellacor took.
bool SendJob(pellacor::Connection& pipe, const JobOptions& o,
             const std::vector<std::wstring>& pages, bool print, int& pagesTaken, int32_t& endReply,
             double& seconds) {
    PipePacket request = pellacor::MakePacket(CMD_STARTDOC), reply;
    WritePacketString(request.documentName, pellacor::ToU16(o.documentName));
    request.colorMode = o.colorMode;
    Stopwatch start;
    if (pipe.Exchange(request, reply, pellacor::kWaitForever) != pellacor::Status::kOk)
        return false;
    const int32_t jobId = reply.jobId;
    pagesTaken = 0;
    endReply = -1;
    seconds = 0;
    // A job id of 0 in the reply means Pellacor refused the job: the call still returns true, with
    // no pages taken and endReply left at -1.
    if (jobId == 0) return true;
    if (print) std::printf("job %d accepted after %.3f s\n", jobId, start.Seconds());
    // Job time runs from after the start reply to the end reply, so the wait for acceptance is not
    // counted.
    Stopwatch job;
    int number = 0;
    for (const std::wstring& page : pages) {
        request = pellacor::MakePacket(CMD_ADD_PAGE, jobId);
        WritePacketString(request.pageFile, pellacor::ToU16(page));
        WritePacketString(request.formName, pellacor::ToU16(o.formName));
        request.orientation = o.orientation;
        Stopwatch one;
        if (pipe.Exchange(request, reply, pellacor::kWaitForever) != pellacor::Status::kOk)
            return false;
        // A page counts as taken when its reply's command is non-zero.
        pagesTaken += reply.command != 0;
        if (print) {
            std::printf("page %d: %.3f s%s\n", ++number, one.Seconds(),
                        reply.command != 0 ? "" : " FAILED");
            std::fflush(stdout);
        }
    }
    request = pellacor::MakePacket(CMD_ENDDOC, jobId);
    Stopwatch end;
    if (pipe.Exchange(request, reply, pellacor::kWaitForever) != pellacor::Status::kOk)
        return false;
    endReply = reply.command;
    seconds = job.Seconds();
    // A PDF saved to disk answers 0 as well: only a hand-over to e-mail answers the command.
    if (print) std::printf("end: %.3f s, reply %d\n", end.Seconds(), reply.command);
    return true;
}

void Print(const char* when, const ProcessFigures& f) {
    std::printf("%-8s threads %lu, handles %lu, private %zu kB, working set %zu kB, peak %zu kB\n",
                when, f.threads, f.handles, f.privateBytes / 1024, f.workingSet / 1024,
                f.peakWorkingSet / 1024);
    std::fflush(stdout);
}

}  // namespace

bool OpenPipe(pellacor::Connection& pipe, const std::wstring& pipeName, DWORD waitMs) {
    const pellacor::Status status = pipe.Open(pipeName, waitMs);
    if (status != pellacor::Status::kOk)
        std::fprintf(stderr, "driverclient: %s\n", pellacor::Describe(status));
    return status == pellacor::Status::kOk;
}

int RunJob(const JobOptions& o) {
    pellacor::Connection pipe;
    if (!OpenPipe(pipe, o.pipeName, o.waitMs)) return 2;
    FILETIME started;
    ::GetSystemTimeAsFileTime(&started);
    int taken = 0;
    int32_t endReply = -1;
    double seconds = 0;
    {
        // The enclosing scope stops and joins the User thread before the summary, and also on the
        // early return.
        std::unique_ptr<User> user(o.accept ? new User : nullptr);
        if (!SendJob(pipe, o, o.pages, true, taken, endReply, seconds)) return 2;
    }
    // Still -1 only when SendJob saw job id 0, since a broken pipe has already returned 2.
    if (endReply == -1) {
        std::printf("job refused or cancelled\n");
        return 1;
    }
    std::printf("summary: %d pages, %.3f s, %.3f pages/s", taken, seconds,
                seconds > 0 ? taken / seconds : 0.0);
    const bool allTaken = taken == static_cast<int>(o.pages.size());
    if (o.pdfPath.empty()) {
        std::printf("\n");
        return allTaken ? 0 : 1;
    }
    const long long size = FreshFileSize(o.pdfPath, started);
    // An empty file also counts as no PDF. Example: 300000 bytes over 3 taken pages prints 100000
    // bytes/page.
    if (size <= 0) {
        std::printf(", no PDF written\n");
        return 1;
    }
    std::printf(", PDF %lld bytes, %lld bytes/page\n", size, taken > 0 ? size / taken : 0);
    return allTaken ? 0 : 1;
}

int RunSoak(const JobOptions& o, int jobs) {
    if (o.pages.empty()) return 2;
    pellacor::Connection pipe;
    if (!OpenPipe(pipe, o.pipeName, o.waitMs)) return 2;
    fw::UniqueKernelHandle process = OpenPellacorProcess();  // its window is there by now
    if (!process) {
        std::fprintf(stderr, "driverclient: no Pellacor\n");
        return 2;
    }
    // This copy is what Pellacor receives each time, because it deletes page files it has imaged;
    // the source file stays as it is.
    const std::wstring page = o.pages[0] + L".soak.bmp";
    ProcessFigures figures;
    int failed = 0;
    Stopwatch all;
    // The loop runs jobs + 1 times so that the last pass only reads the end figures; with 1000
    // jobs, figures are read before job 0, before job 500 and after job 999.
    for (int j = 0; j <= jobs; ++j) {
        if ((j == 0 || j == jobs / 2 || j == jobs) && ReadProcessFigures(process.get(), figures))
            Print(j == 0 ? "start" : j == jobs ? "end" : "middle", figures);
        if (j == jobs) break;
        int taken = 0;
        int32_t endReply = -1;
        double seconds = 0;
        if (!::CopyFileW(o.pages[0].c_str(), page.c_str(), FALSE) ||
            !SendJob(pipe, o, {page}, false, taken, endReply, seconds))
            return 2;
        // A refused job, or one whose page was not taken, counts as failed without stopping the
        // run; a broken pipe or a failed copy ends it with 2.
        if (taken != 1 || endReply == -1) ++failed;
    }
    ::DeleteFileW(page.c_str());
    std::printf("%d jobs in %.1f s, %d failed\n", jobs, all.Seconds(), failed);
    return failed == 0 ? 0 : 1;
}

int PrintFigures() {
    fw::UniqueKernelHandle process = OpenPellacorProcess();
    ProcessFigures figures;
    if (!process || !ReadProcessFigures(process.get(), figures)) return 1;
    Print("now", figures);
    return 0;
}
