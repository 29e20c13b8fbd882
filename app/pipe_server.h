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

// "\\.\pipe\" + the class name + this process's session id.
std::wstring SessionPipeName();

// Creates instances of the named pipe and accepts clients for as long as the main window
// exists. Takes ownership of `pipeName`, a heap std::wstring from SessionPipeName().
DWORD WINAPI PipeServerThread(LPVOID pipeName);
// Serves one connected client; owns and closes the pipe handle it is given.
DWORD WINAPI InstanceThreadProcessComm(LPVOID pipe);
