#include "app/pipe_server.h"

#include <memory>

#include "app/pellacor_app.h"
#include "app/pipe_packet.h"
#include "app/pipe_read.h"
#include "common/messages.h"
#include "framework/handles.h"
#include "framework/message_box.h"

namespace {

const wchar_t* TraceTextFor(int32_t command) {
    switch (command) {
        case CMD_STARTDOC:
            return L"InstanceThreadProcessComm: CMD_STARTDOC";
        case CMD_ADD_PAGE:
            return L"InstanceThreadProcessComm: CMD_ADD_PAGE";
        case CMD_ENDDOC:
            return L"InstanceThreadProcessComm: CMD_ENDDOC";
        default:
            return nullptr;
    }
}

}  // namespace

std::wstring SessionPipeName() {
    DWORD session = 0;
    if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &session)) session = 0;
    std::u16string name =
        MakePipeName(std::u16string(g_className.begin(), g_className.end()), session);
    return std::wstring(name.begin(), name.end());
}

DWORD WINAPI PipeServerThread(LPVOID pipeName) {
    std::unique_ptr<std::wstring> name(static_cast<std::wstring*>(pipeName));
    try {
        bool first = true;
        while (g_mainWindow != nullptr) {
            fw::UniqueKernelHandle pipe(::CreateNamedPipeW(
                name->c_str(), PipeOpenMode(first), kPipeMode, PIPE_UNLIMITED_INSTANCES,
                kPipeBufferSize, kPipeBufferSize, kPipeDefaultTimeoutMs, nullptr));
            if (!pipe) {
                AfxMessageBox(L"Pellacor: Error creating named Pipe", MB_OK);
                return 0;
            }
            first = false;
            bool connected =
                ::ConnectNamedPipe(pipe.get(), nullptr) || ::GetLastError() == ERROR_PIPE_CONNECTED;
            if (!connected) continue;  // the instance is closed, a new one made

            HANDLE thread =
                ::CreateThread(nullptr, 0, &InstanceThreadProcessComm, pipe.get(), 0, nullptr);
            if (thread != nullptr) {
                pipe.release();  // the connection thread owns it now
                ::CloseHandle(thread);
            } else {
                // Close first, so that the driver sees the pipe break instead of waiting on a
                // message box.
                ::DisconnectNamedPipe(pipe.get());
                pipe.reset();
                AfxMessageBox(L"Pellacor: Unable to create Named Pipe thread", MB_OK);
            }
        }
    } catch (...) {
    }
    return 0;
}

DWORD WINAPI InstanceThreadProcessComm(LPVOID param) {
    fw::UniqueKernelHandle pipe(static_cast<HANDLE>(param));
    try {
        CPellacorApp::LogTrace(L"InstanceThreadProcessComm: Entry", 0);
        PipePacket packet;
        while (g_mainWindow != nullptr) {
            // A client that closes mid-packet must not have half a packet, or the rest of an
            // older one, dispatched.
            if (!ReadWholePacket(pipe.get(), packet)) break;
            CPellacorApp::LogTrace(L"InstanceThreadProcessComm: Got a pipe message", 0);
            LRESULT result =
                ::SendMessageW(g_mainWindow, UM_JOBPACKET, 0, reinterpret_cast<LPARAM>(&packet));
            if (const wchar_t* text = TraceTextFor(packet.command)) CPellacorApp::LogTrace(text, 0);
            ApplyDispatchResult(packet, static_cast<int32_t>(result));
            DWORD written = 0;
            if (!::WriteFile(pipe.get(), &packet, sizeof packet, &written, nullptr) ||
                written != sizeof packet)
                break;
        }
        // Let the client read the last reply before the instance goes.
        ::FlushFileBuffers(pipe.get());
        ::DisconnectNamedPipe(pipe.get());
        pipe.reset();
        CPellacorApp::LogTrace(L"InstanceThreadProcessComm: Exit", 0);
    } catch (...) {
    }
    return 0;
}
