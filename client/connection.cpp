/*
 * Connects the driver to Pellacor's pipe and moves packets over it. Open retries until an instance
 * is free or the wait ends, makes the event for overlapped I/O and checks the server before
 * anything is sent. Write and Read loop over Transfer until every byte has moved, each under a
 * deadline counted from its start. Exchange chains them, and any failed step goes through Fail,
 * which closes the connection.
 */
#include "client/pellacor_client.h"

#include <cstring>
#include <utility>

#include "common/class_name.h"

namespace pellacor {

namespace {

// What is left of `timeoutMs` since `start`.
DWORD Remaining(DWORD start, DWORD timeoutMs) {
    // Ticks are subtracted as DWORDs, so a counter that wraps still gives the right span: start
    // 0xFFFFFF00 and now 0x100 give 512 ms. A spent timeout gives 0, which the waits treat as a
    // poll.
    if (timeoutMs == kWaitForever) return kWaitForever;
    const DWORD spent = ::GetTickCount() - start;
    return spent >= timeoutMs ? 0 : timeoutMs - spent;
}

}  // namespace

const char* Describe(Status status) {
    switch (status) {
        case Status::kOk:
            return "ok";
        case Status::kNotRunning:
            return "Pellacor is not running in this session";
        case Status::kNotPellacor:
            return "the pipe is not served by Pellacor of this user and session";
        case Status::kTimedOut:
            return "Pellacor did not answer in time";
        case Status::kBroken:
            return "the connection to Pellacor broke";
    }
    return "unknown";
}

std::wstring SessionPipeName() {
    DWORD session = 0;
    if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &session)) session = 0;
    const std::wstring stem = kPellacorClassName;
    const std::u16string name = MakePipeName(std::u16string(stem.begin(), stem.end()), session);
    return std::wstring(name.begin(), name.end());
}

Connection::Connection(Connection&& other) noexcept
    : pipe_(std::exchange(other.pipe_, nullptr)), event_(std::exchange(other.event_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        Close();
        pipe_ = std::exchange(other.pipe_, nullptr);
        event_ = std::exchange(other.event_, nullptr);
    }
    return *this;
}

// Handles are nulled after closing, so a second Close, the destructor or a move closes nothing
// twice.
void Connection::Close() {
    if (pipe_ != nullptr) ::CloseHandle(pipe_);
    if (event_ != nullptr) ::CloseHandle(event_);
    pipe_ = nullptr;
    event_ = nullptr;
}

Status Connection::Fail(Status status) {
    Close();
    return status;
}

Status Connection::Open(const std::wstring& pipeName, DWORD waitMs, ServerCheck check) {
    Close();
    const DWORD start = ::GetTickCount();
    for (;;) {
        // Identification only: whoever serves the pipe may learn who we are, never act as us.
        HANDLE pipe = ::CreateFileW(
            pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
            FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            pipe_ = pipe;
            break;
        }
        const DWORD error = ::GetLastError();
        const DWORD left = Remaining(start, waitMs);
        if (left == 0) return Status::kNotRunning;
        // A busy pipe is waited on, a missing one polled by sleeping; each pause is at most 100 or
        // 20 ms and never more than the time left, so waitMs 5000 ends the loop within about 5 s.
        if (error == ERROR_PIPE_BUSY)
            ::WaitNamedPipeW(pipeName.c_str(), left < 100 ? left : 100);
        else
            ::Sleep(left < 20 ? left : 20);
    }
    // Manual-reset and initially clear; Transfer resets it before each operation, so one event
    // serves every read and write.
    event_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event_ == nullptr) return Fail(Status::kBroken);
    if (check == ServerCheck::kPellacor && !ServedByPellacor(pipe_))
        return Fail(Status::kNotPellacor);
    return Status::kOk;
}

// On time-out the operation is cancelled and then waited for with bWait TRUE, because the
// OVERLAPPED lives in this stack frame and the system must be done with it before returning.
Status Connection::Transfer(bool write, void* data, DWORD size, DWORD& done, DWORD deadline) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_;
    ::ResetEvent(event_);
    const BOOL started = write ? ::WriteFile(pipe_, data, size, nullptr, &overlapped)
                               : ::ReadFile(pipe_, data, size, nullptr, &overlapped);
    if (!started && ::GetLastError() != ERROR_IO_PENDING) return Status::kBroken;
    if (::WaitForSingleObject(event_, deadline) != WAIT_OBJECT_0) {
        ::CancelIoEx(pipe_, &overlapped);
        ::GetOverlappedResult(pipe_, &overlapped, &done, TRUE);
        return Status::kTimedOut;
    }
    // A completion with no bytes counts as broken, which also keeps the loops in Write and Read
    // from spinning forever.
    if (!::GetOverlappedResult(pipe_, &overlapped, &done, FALSE) || done == 0)
        return Status::kBroken;
    return Status::kOk;
}

Status Connection::Write(const void* data, size_t size, const std::vector<size_t>& pieces,
                         DWORD timeoutMs) {
    if (!IsOpen()) return Status::kBroken;
    const DWORD start = ::GetTickCount();
    auto* bytes = static_cast<char*>(const_cast<void*>(data));
    size_t sent = 0;
    for (size_t i = 0; sent < size; ++i) {
        // The i-th size is used, the last repeating, and zero or too large takes the rest: size 10
        // with pieces {3} goes as 3, 3, 3 and 1.
        size_t piece = pieces.empty() ? size : pieces[i < pieces.size() ? i : pieces.size() - 1];
        if (piece == 0 || piece > size - sent) piece = size - sent;
        DWORD done = 0;
        const Status status = Transfer(true, bytes + sent, static_cast<DWORD>(piece), done,
                                       Remaining(start, timeoutMs));
        if (status != Status::kOk) return Fail(status);
        sent += done;
    }
    return Status::kOk;
}

Status Connection::Read(PipePacket& reply, DWORD timeoutMs) {
    if (!IsOpen()) return Status::kBroken;
    const DWORD start = ::GetTickCount();
    auto* bytes = reinterpret_cast<char*>(&reply);
    // A byte pipe may hand a packet over in pieces; half a packet is none.
    for (DWORD have = 0; have < sizeof reply;) {
        DWORD got = 0;
        const Status status =
            Transfer(false, bytes + have, sizeof reply - have, got, Remaining(start, timeoutMs));
        if (status != Status::kOk) return Fail(status);
        have += got;
    }
    return Status::kOk;
}

Status Connection::Exchange(const PipePacket& request, PipePacket& reply, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    const Status written = Write(&request, sizeof request, {}, timeoutMs);
    if (written != Status::kOk) return written;
    // The read gets what the write left: 1000 ms with a 300 ms write leaves 700 ms.
    return Read(reply, Remaining(start, timeoutMs));
}

PipePacket MakePacket(int32_t command, int32_t jobId) {
    PipePacket packet;
    // Zeroes the padding as well as the fields, so unset strings and gaps go out as zero bytes.
    std::memset(&packet, 0, sizeof packet);
    packet.command = command;
    packet.jobId = jobId;
    return packet;
}

std::u16string ToU16(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace pellacor
