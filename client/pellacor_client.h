// The driver's side of Pellacor's print-job pipe: find the pipe of this session, make sure that
// Pellacor serves it before a word is sent, exchange packets with time-outs, and send a print job
// as start, pages and end. docs/driver-protocol.md describes the protocol for driver writers.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/pipe_packet.h"

namespace pellacor {

constexpr DWORD kWaitForever = INFINITE;

enum class Status {
    kOk,           // the reply is in
    kNotRunning,   // no Pellacor pipe in this session, or no free instance within the wait
    kNotPellacor,  // the pipe's server is not Pellacor of this user and session: nothing was sent
    kTimedOut,     // no reply in time: the connection is closed, and Pellacor ends its jobs
    kBroken,       // the pipe broke: Pellacor ended, and the connection's jobs with it
};
const char* Describe(Status status);

// "\\.\pipe\PellacorClassName" followed by this process's session id.
std::wstring SessionPipeName();

// What a connection requires of the process serving the pipe before anything is sent.
enum class ServerCheck {
    kPellacor,  // Pellacor's program file, running as this user in this session
    kAny,       // any server: for diagnostics against servers of one's own
};

// Whether the process serving `pipe` is Pellacor, running as this process's user in this
// session: a program that took the pipe's name first never receives a document name or a page.
bool ServedByPellacor(HANDLE pipe);

// One connection to the pipe. Any failure closes it: a new job needs a new connection.
class Connection {
public:
    Connection() = default;
    ~Connection() { Close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;

    // Connects to `pipeName`, waiting up to `waitMs` for the pipe to be there and an instance to
    // be free, and checks its server.
    Status Open(const std::wstring& pipeName = SessionPipeName(), DWORD waitMs = 5000,
                ServerCheck check = ServerCheck::kPellacor);
    bool IsOpen() const { return pipe_ != nullptr; }
    void Close();

    // Writes one request and reads its reply, within `timeoutMs` in all.
    Status Exchange(const PipePacket& request, PipePacket& reply, DWORD timeoutMs);
    // The two halves, for diagnostics: `size` bytes in writes of the sizes given (the last size
    // repeats; none: one write), and one whole reply.
    Status Write(const void* data, size_t size, const std::vector<size_t>& pieces, DWORD timeoutMs);
    Status Read(PipePacket& reply, DWORD timeoutMs);

private:
    Status Transfer(bool write, void* data, DWORD size, DWORD& done, DWORD deadline);
    Status Fail(Status status);

    HANDLE pipe_ = nullptr;
    HANDLE event_ = nullptr;
};

// A packet with `command` and `jobId`, every other byte zero.
PipePacket MakePacket(int32_t command, int32_t jobId = 0);
std::u16string ToU16(const std::wstring& text);

// How long each step of a job may take before the client gives up on it.
struct JobTimeouts {
    DWORD start = kWaitForever;  // the user answers the destination dialog first
    DWORD page = 5 * 60 * 1000;  // one page imaged into the PDF
    DWORD end = 10 * 60 * 1000;  // the PDF assembled, encrypted and saved or mailed
};

// One print job on a connection: Start, one AddPage per page in order, End. A step that does
// not answer kOk has closed the connection, and Pellacor has ended the job.
class Job {
public:
    explicit Job(Connection& connection, JobTimeouts timeouts = {})
        : connection_(connection), timeouts_(timeouts) {}

    // `jobId` is the job's id, or 0 when the user cancelled or Pellacor refused the job.
    Status Start(const std::wstring& documentName, bool monochrome, int32_t& jobId);
    // `added` is false when the page failed or the user cancelled: the job has ended, and the
    // page file (not deleted) is the driver's again.
    Status AddPage(const std::wstring& pageFile, const std::wstring& formName, bool landscape,
                   bool& added);
    // `delivered` is true when the PDF was saved or handed to the mail program.
    Status End(bool& delivered);
    int32_t id() const { return jobId_; }

private:
    Connection& connection_;
    JobTimeouts timeouts_;
    int32_t jobId_ = 0;
};

}  // namespace pellacor
