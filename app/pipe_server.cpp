#include "app/pipe_server.h"

#include <bcrypt.h>

#include <memory>

#include "app/pellacor_app.h"
#include "common/pipe_packet.h"
#include "app/pipe_read.h"
#include "common/messages.h"
#include "framework/handles.h"
#include "framework/message_box.h"

namespace {

// What one connection thread owns.
struct Connection {
    fw::UniqueKernelHandle pipe;
    HWND window;
    WPARAM packetToken;
};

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

// Serves one connected client until it goes; owns the Connection it is given.
DWORD WINAPI InstanceThreadProcessComm(LPVOID param) {
    std::unique_ptr<Connection> connection(static_cast<Connection*>(param));
    try {
        HANDLE pipe = connection->pipe.get();
        CPellacorApp::LogTrace(L"InstanceThreadProcessComm: Entry", 0);
        PipePacket packet;
        while (::IsWindow(connection->window)) {
            // A client that closes mid-packet must not have half a packet, or the rest of an
            // older one, dispatched.
            if (!ReadWholePacket(pipe, packet)) break;
            CPellacorApp::LogTrace(L"InstanceThreadProcessComm: Got a pipe message", 0);
            LRESULT result =
                ::SendMessageW(connection->window, UM_JOBPACKET, connection->packetToken,
                               reinterpret_cast<LPARAM>(&packet));
            if (const wchar_t* text = TraceTextFor(packet.command)) CPellacorApp::LogTrace(text, 0);
            ApplyDispatchResult(packet, static_cast<int32_t>(result));
            DWORD written = 0;
            if (!::WriteFile(pipe, &packet, sizeof packet, &written, nullptr) ||
                written != sizeof packet)
                break;
        }
        // Let the client read the last reply before the instance goes.
        ::FlushFileBuffers(pipe);
        ::DisconnectNamedPipe(pipe);
        connection->pipe.reset();
        CPellacorApp::LogTrace(L"InstanceThreadProcessComm: Exit", 0);
    } catch (...) {
    }
    return 0;
}

// Owns the PipeServerSettings it is given.
DWORD WINAPI PipeServerThread(LPVOID param) {
    std::unique_ptr<PipeServerSettings> settings(static_cast<PipeServerSettings*>(param));
    try {
        bool first = true;
        while (::IsWindow(settings->window)) {
            fw::UniqueKernelHandle pipe(
                ::CreateNamedPipeW(settings->pipeName.c_str(), PipeOpenMode(first), kPipeMode,
                                   PIPE_UNLIMITED_INSTANCES, kPipeBufferSize, kPipeBufferSize,
                                   kPipeDefaultTimeoutMs, nullptr));
            if (!pipe) {
                AfxMessageBox(L"Pellacor: Error creating named Pipe", MB_OK);
                return 0;
            }
            first = false;
            bool connected =
                ::ConnectNamedPipe(pipe.get(), nullptr) || ::GetLastError() == ERROR_PIPE_CONNECTED;
            if (!connected) continue;  // the instance is closed, a new one made

            auto connection = std::make_unique<Connection>(
                Connection{std::move(pipe), settings->window, settings->packetToken});
            fw::UniqueKernelHandle thread(::CreateThread(nullptr, 0, &InstanceThreadProcessComm,
                                                         connection.get(), 0, nullptr));
            if (thread) {
                connection.release();  // the connection thread owns it now
            } else {
                // Close first, so that the driver sees the pipe break instead of waiting on a
                // message box.
                ::DisconnectNamedPipe(connection->pipe.get());
                connection.reset();
                AfxMessageBox(L"Pellacor: Unable to create Named Pipe thread", MB_OK);
            }
        }
    } catch (...) {
    }
    return 0;
}

}  // namespace

WPARAM NewPacketToken() {
    WPARAM token = 0;
    // Zero is what a stray sender most likely puts there: never the token.
    while (token == 0) {
        if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&token),
                                              sizeof token, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            return 0;
    }
    return token;
}

bool StartPipeServer(const PipeServerSettings& settings) {
    auto owned = std::make_unique<PipeServerSettings>(settings);
    fw::UniqueKernelHandle thread(
        ::CreateThread(nullptr, 0, &PipeServerThread, owned.get(), 0, nullptr));
    if (!thread) return false;
    owned.release();  // the server thread owns it now
    return true;
}
