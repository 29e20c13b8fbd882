/*
 * Connects to Pellacor's print-job pipe and moves packets over it with synchronous Win32 calls.
 * Connect gives the handle that WriteInChunks, ReadReply and RoundTrip use, and MakePacket and
 * ToU16 build the requests.
 */
#include "tools/pipe_client.h"

#include <cstring>

#include "app/class_name.h"
#include "app/pipe_name.h"
#include "app/pipe_read.h"

namespace client {

std::wstring DefaultPipeName() {
    return SessionPipeName();
}

fw::UniqueKernelHandle Connect(const std::wstring& pipeName, DWORD waitMs) {
    DWORD start = ::GetTickCount();
    for (;;) {
        fw::UniqueKernelHandle pipe(::CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                  nullptr, OPEN_EXISTING, 0, nullptr));
        if (pipe) return pipe;
        DWORD error = ::GetLastError();
        // The deadline is checked only after a failed attempt, so a wait of 0 still tries once;
        // unsigned subtraction stays correct across a tick-count wrap.
        if (::GetTickCount() - start >= waitMs) return fw::UniqueKernelHandle();
        // A busy pipe is waited on for up to 100 ms; any other error, such as no pipe yet, gets a
        // 20 ms pause before the next try.
        if (error == ERROR_PIPE_BUSY)
            ::WaitNamedPipeW(pipeName.c_str(), 100);
        else
            ::Sleep(20);
    }
}

bool WriteInChunks(HANDLE pipe, const void* data, size_t size, const std::vector<size_t>& chunks) {
    const auto* bytes = static_cast<const char*>(data);
    size_t sent = 0;
    for (size_t i = 0; sent < size; ++i) {
        // With size 10 and chunks {1,7,4000}, the writes are 1, 7 and then the remaining 2. With
        // no chunks, or with a chunk of 0, the rest is sent in one write.
        size_t chunk = chunks.empty() ? size : chunks[i < chunks.size() ? i : chunks.size() - 1];
        if (chunk == 0 || chunk > size - sent) chunk = size - sent;
        DWORD written = 0;
        // A short write fails the whole call.
        if (!::WriteFile(pipe, bytes + sent, static_cast<DWORD>(chunk), &written, nullptr) ||
            written != chunk)
            return false;
        sent += chunk;
    }
    return true;
}

bool ReadReply(HANDLE pipe, PipePacket& reply) {
    return ReadWholePacket(pipe, reply);
}

bool RoundTrip(HANDLE pipe, const PipePacket& request, PipePacket& reply) {
    return WriteInChunks(pipe, &request, sizeof request, {}) && ReadReply(pipe, reply);
}

PipePacket MakePacket(int32_t command, int32_t jobId) {
    PipePacket packet;
    // Every byte is zeroed, so string fields and unused members start empty.
    std::memset(&packet, 0, sizeof packet);
    packet.command = command;
    packet.jobId = jobId;
    return packet;
}

std::u16string ToU16(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

HWND FindPellacorWindow() {
    return ::FindWindowW(kPellacorClassName, nullptr);
}

}  // namespace client
