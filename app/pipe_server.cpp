#include "app/pipe_server.h"

#include <bcrypt.h>

#include <memory>

#include "app/job_queue.h"
#include "app/job_source.h"
#include "app/pellacor_app.h"
#include "common/messages.h"
#include "common/pipe_packet.h"
#include "common/pipe_read.h"
#include "framework/handles.h"
#include "framework/message_box.h"

namespace {

// What one connection thread owns.
struct Connection {
    fw::UniqueKernelHandle pipe;
    HWND window;
    WPARAM packetToken;
    uint32_t id;                      // never 0: 0 stands for WM_COPYDATA
    fw::UniqueKernelHandle answered;  // set on the UI thread when this connection's job is answered
};

// How often a connection waiting for its user's answer looks whether its driver is still there.
constexpr DWORD kDriverCheckMs = 200;

// True when the driver has closed its end or the pipe broke. A driver that writes before it
// has its reply is not gone: what it wrote is read as the next packet.
bool DriverGone(HANDLE pipe) {
    DWORD available = 0;
    return !::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr);
}

// A start of document's answer: the job id once the user has accepted, 0 when the job was
// cancelled or ended, or -1 when the driver went away first.
LRESULT AwaitAnswer(const Connection& connection, PipePacket& packet, int32_t jobId) {
    packet.jobId = jobId;
    const ConnectionMessage message{&packet, {connection.id, connection.answered.get()}};
    for (;;) {
        const DWORD woken = ::WaitForSingleObject(connection.answered.get(), kDriverCheckMs);
        if (woken == WAIT_OBJECT_0) {
            const LRESULT answer =
                ::SendMessageW(connection.window, UM_JOBANSWER, connection.packetToken,
                               reinterpret_cast<LPARAM>(&message));
            if (answer != kStillWaiting) return answer;
        } else if (woken != WAIT_TIMEOUT || !::IsWindow(connection.window)) {
            return 0;
        } else if (DriverGone(connection.pipe.get())) {
            return -1;
        }
    }
}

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
        const ConnectionMessage message{&packet, {connection->id, connection->answered.get()}};
        while (::IsWindow(connection->window)) {
            // A client that closes mid-packet must not have half a packet, or the rest of an
            // older one, dispatched.
            if (!ReadWholePacket(pipe, packet)) break;
            CPellacorApp::LogTrace(L"InstanceThreadProcessComm: Got a pipe message", 0);
            LRESULT result =
                ::SendMessageW(connection->window, UM_JOBPACKET, connection->packetToken,
                               reinterpret_cast<LPARAM>(&message));
            // The job waits for its user without holding the window's thread: this connection
            // waits here instead, and its job ends if the driver goes meanwhile.
            if (packet.command == CMD_STARTDOC && result != 0) {
                result = AwaitAnswer(*connection, packet, static_cast<int32_t>(result));
                if (result == -1) break;
            }
            if (const wchar_t* text = TraceTextFor(packet.command)) CPellacorApp::LogTrace(text, 0);
            ApplyDispatchResult(packet, static_cast<int32_t>(result));
            DWORD written = 0;
            if (!::WriteFile(pipe, &packet, sizeof packet, &written, nullptr) ||
                written != sizeof packet)
                break;
        }
        // Whatever this driver started and did not end ends with its connection.
        ::SendMessageW(connection->window, UM_CONNECTIONCLOSED, connection->packetToken,
                       connection->id);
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
        uint32_t lastConnection = 0;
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

            if (++lastConnection == 0) ++lastConnection;
            fw::UniqueKernelHandle answered(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
            if (!answered) continue;  // the driver sees its pipe break
            auto connection = std::make_unique<Connection>(
                Connection{std::move(pipe), settings->window, settings->packetToken, lastConnection,
                           std::move(answered)});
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
