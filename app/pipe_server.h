// The print-job pipe: one waiting instance, one thread per connected driver.
#pragma once

#include <windows.h>

#include <string>

// Every instance is local-only; the first also claims the name, so that a process that created
// the pipe before us makes the server fail instead of sharing the name with it.
constexpr DWORD kPipeMode =
    PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
constexpr DWORD kPipeBufferSize = 4632;
constexpr DWORD kPipeDefaultTimeoutMs = 5000;
inline DWORD PipeOpenMode(bool firstInstance) {
    return PIPE_ACCESS_DUPLEX | (firstInstance ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
}

// Everything the pipe threads use, handed to them when they start.
struct PipeServerSettings {
    std::wstring pipeName;
    // Gets every packet as UM_JOBPACKET (LPARAM: the packet; the result goes into the reply).
    HWND window = nullptr;
    // The WPARAM of every UM_JOBPACKET: any process can send that message number, and the
    // window reads the packet only when the token is there.
    WPARAM packetToken = 0;
};

// A random non-zero token for one run, or 0 when no random bytes could be had.
WPARAM NewPacketToken();

// Starts the thread that creates instances of the pipe and accepts clients for as long as the
// window exists; false when the thread could not be started.
bool StartPipeServer(const PipeServerSettings& settings);
