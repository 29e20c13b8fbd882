// The pipe server in this process, with a stand-in main window that records what it is sent.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "app/job_queue.h"
#include "app/job_source.h"
#include "app/pipe_name.h"
#include "app/pipe_server.h"
#include "client/pellacor_client.h"
#include "common/messages.h"
#include "common/trace.h"

namespace {

constexpr wchar_t kClassName[] = L"PellacorPipeTest";
WPARAM packetToken = 0;  // the one the server was handed
std::vector<PipePacket> received;
std::vector<WPARAM> receivedTokens;
std::vector<uint32_t> connections;  // of each packet received
std::vector<uint32_t> closed;       // connections the window heard closing
LRESULT nextResult = 0;
bool answerAtOnce = true;  // a start of document is answered as soon as it comes
std::mutex traceMutex;
std::vector<std::wstring> traces;

void RecordTrace(const wchar_t* text) {
    std::lock_guard<std::mutex> lock(traceMutex);
    traces.push_back(text);
}

size_t CountTraces(const wchar_t* text) {
    std::lock_guard<std::mutex> lock(traceMutex);
    size_t n = 0;
    for (const auto& t : traces) n += t == text;
    return n;
}

// Plays the job queue: a start of document that is not refused waits for its answer, which is
// the result itself.
LRESULT CALLBACK StandInProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        const auto* sent = reinterpret_cast<const ConnectionMessage*>(lParam);
        switch (message) {
            case UM_JOBPACKET:
                received.push_back(*sent->packet);
                receivedTokens.push_back(wParam);
                connections.push_back(sent->source.connection);
                if (sent->packet->command == CMD_STARTDOC && nextResult != 0 && answerAtOnce)
                    ::SetEvent(sent->source.answered);
                return nextResult;
            case UM_JOBANSWER:
                receivedTokens.push_back(wParam);
                return sent->packet->jobId == nextResult ? nextResult : 0;
            case UM_CONNECTIONCLOSED:
                receivedTokens.push_back(wParam);
                closed.push_back(static_cast<uint32_t>(lParam));
                return 0;
        }
    } catch (...) {
        return 0;  // what is missing fails the test that waits for it
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
}

// Runs clients on threads while this thread, the "user-interface thread", handles their packets.
template <typename... Clients>
void RunClients(Clients... clients) {
    std::atomic<int> running{sizeof...(clients)};
    std::vector<std::thread> threads;
    (threads.emplace_back([&running, clients] {
        clients();
        --running;
    }),
     ...);
    while (running > 0) Pump();
    for (auto& t : threads) t.join();
}

void WaitForTrace(const wchar_t* text, size_t count) {
    for (DWORD start = ::GetTickCount();
         CountTraces(text) < count && ::GetTickCount() - start < 5000;)
        Pump();
    ASSERT_EQ(CountTraces(text), count) << "waiting for trace";
}

class PipeServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = StandInProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PipeTestStandIn";
        ::RegisterClassW(&wc);
        HWND window = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                        nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        SetTraceSink(RecordTrace);
        packetToken = NewPacketToken();
        ASSERT_NE(packetToken, 0u);
        ASSERT_TRUE(StartPipeServer({SessionPipeName(kClassName), window, packetToken}));
    }

    void SetUp() override {
        // Every connection of the test before has ended.
        for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 5000;) {
            if (CountTraces(L"InstanceThreadProcessComm: Entry") ==
                CountTraces(L"InstanceThreadProcessComm: Exit"))
                break;
            Pump();
        }
        std::lock_guard<std::mutex> lock(traceMutex);
        traces.clear();
        received.clear();
        receivedTokens.clear();
        connections.clear();
        closed.clear();
        nextResult = 0;
        answerAtOnce = true;
    }

    void TearDown() override {
        for (WPARAM token : receivedTokens) EXPECT_EQ(token, packetToken);
    }

    static pellacor::Connection Connect(const std::wstring& name) {
        pellacor::Connection pipe;
        pipe.Open(name, 5000, pellacor::ServerCheck::kAny);
        return pipe;
    }

    static bool RoundTrip(pellacor::Connection& pipe, const PipePacket& request,
                          PipePacket& reply) {
        return pipe.Exchange(request, reply, 10000) == pellacor::Status::kOk;
    }

    static PipePacket Request(int32_t command, int32_t jobId, const char16_t* name) {
        PipePacket packet = pellacor::MakePacket(command, jobId);
        WritePacketString(packet.documentName, name);
        WritePacketString(packet.pageFile, u"C:\\spool\\page.bmp");
        WritePacketString(packet.formName, u"Letter");
        packet.colorMode = 3;
        packet.orientation = 2;
        return packet;
    }

    const std::wstring pipeName = SessionPipeName(kClassName);
};

TEST_F(PipeServer, InstancesAreLocalAndTheFirstClaimsTheName) {
    EXPECT_EQ(pipeName.rfind(L"\\\\.\\pipe\\PellacorPipeTest", 0), 0u);
    EXPECT_TRUE(PipeOpenMode(true) & FILE_FLAG_FIRST_PIPE_INSTANCE);
    EXPECT_FALSE(PipeOpenMode(false) & FILE_FLAG_FIRST_PIPE_INSTANCE);
    EXPECT_TRUE(kPipeMode & PIPE_REJECT_REMOTE_CLIENTS);
}

TEST_F(PipeServer, ClientThatClosesWithoutWritingIsNotDispatched) {
    // The client stays connected until its connection thread has started: one that is gone
    // before the server accepts it never gets a thread at all.
    RunClients([&] {
        pellacor::Connection pipe = Connect(pipeName);
        for (DWORD start = ::GetTickCount();
             CountTraces(L"InstanceThreadProcessComm: Entry") == 0 &&
             ::GetTickCount() - start < 5000;)
            ::Sleep(5);
    });
    WaitForTrace(L"InstanceThreadProcessComm: Exit", 1);
    EXPECT_TRUE(received.empty());
    std::lock_guard<std::mutex> lock(traceMutex);
    EXPECT_EQ(traces, (std::vector<std::wstring>{L"InstanceThreadProcessComm: Entry",
                                                 L"InstanceThreadProcessComm: Exit"}));
}

TEST_F(PipeServer, ReplyCarriesTheResultOfTheMainWindow) {
    struct Case {
        int32_t command;
        LRESULT result;
        int32_t replyCommand, replyJobId;
    } cases[] = {
        {CMD_STARTDOC, 41, CMD_STARTDOC, 41},
        {CMD_STARTDOC, 0, CMD_STARTDOC, 0},
        {CMD_ADD_PAGE, 1, CMD_ADD_PAGE, 7},
        {CMD_ADD_PAGE, 0, 0, 7},
        {CMD_ENDDOC, 1, CMD_ENDDOC, 7},
        {CMD_ENDDOC, 0, 0, 7},
        {-5, 1, -5, 7},
    };
    pellacor::Connection pipe;
    for (const Case& c : cases) {
        nextResult = c.result;
        PipePacket request = Request(c.command, 7, u"Report"), reply;
        bool ok = false;
        RunClients([&] {
            if (!pipe.IsOpen()) pipe = Connect(pipeName);
            ok = RoundTrip(pipe, request, reply);
        });
        ASSERT_TRUE(ok);
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(0, std::memcmp(&received.back(), &request, sizeof request));
        EXPECT_EQ(reply.command, c.replyCommand) << c.command << "/" << c.result;
        EXPECT_EQ(reply.jobId, c.replyJobId) << c.command << "/" << c.result;
        EXPECT_EQ(0, std::memcmp(reinterpret_cast<char*>(&request) + 8,
                                 reinterpret_cast<char*>(&reply) + 8, sizeof reply - 8));
    }
    EXPECT_EQ(received.size(), std::size(cases));
}

TEST_F(PipeServer, PacketWrittenInPiecesIsOnePacket) {
    const std::vector<size_t> pieces[] = {{1}, {7}, {4000}, {1, 7, 4000}, {4631, 1}, {2316}};
    pellacor::Connection pipe;
    for (const auto& chunks : pieces) {
        PipePacket request = Request(4711, 3, u"pieces"), reply;
        bool ok = false;
        RunClients([&] {
            if (!pipe.IsOpen()) pipe = Connect(pipeName);
            ok = pipe.Write(&request, sizeof request, chunks, pellacor::kWaitForever) ==
                     pellacor::Status::kOk &&
                 (pipe.Read(reply, 10000) == pellacor::Status::kOk);
        });
        ASSERT_TRUE(ok) << chunks.size();
        EXPECT_EQ(0, std::memcmp(&request, &reply, sizeof reply));
    }
    EXPECT_EQ(received.size(), std::size(pieces));
}

TEST_F(PipeServer, HalfAPacketIsNeverDispatched) {
    // A whole packet, then 100 bytes of the next and the client goes: the stale rest of the
    // buffer must not turn into a second packet. Meanwhile another client is served as usual.
    PipePacket first = Request(4711, 1, u"whole"), partial = Request(CMD_ENDDOC, 2, u"partial");
    bool brokenOk = false;
    int othersOk = 0;
    std::atomic<bool> halfSent{false}, othersDone{false};
    RunClients(
        [&] {
            pellacor::Connection pipe = Connect(pipeName);
            PipePacket reply;
            brokenOk =
                RoundTrip(pipe, first, reply) &&
                pipe.Write(&partial, 100, {}, pellacor::kWaitForever) == pellacor::Status::kOk;
            halfSent = true;
            // The half packet stays pending until the other client is done.
            for (DWORD start = ::GetTickCount(); !othersDone && ::GetTickCount() - start < 10000;)
                ::Sleep(5);
        },
        [&] {
            for (DWORD start = ::GetTickCount(); !halfSent && ::GetTickCount() - start < 10000;)
                ::Sleep(5);
            pellacor::Connection pipe = Connect(pipeName);
            for (int i = 0; i < 20; ++i) {
                PipePacket request = Request(4711, 100 + i, u"other"), reply;
                othersOk += RoundTrip(pipe, request, reply) &&
                            std::memcmp(&request, &reply, sizeof reply) == 0;
            }
            othersDone = true;
        });
    WaitForTrace(L"InstanceThreadProcessComm: Exit", 2);
    EXPECT_TRUE(brokenOk);
    EXPECT_EQ(othersOk, 20);
    EXPECT_EQ(received.size(), 21u);
    for (const PipePacket& packet : received)
        EXPECT_NE(packet.jobId, 2) << "half packet dispatched";
}

TEST_F(PipeServer, TwoClientsConnectedAtOnceAreBothServed) {
    // a connects first and stays silent until b has had its reply: b is served meanwhile.
    pellacor::Connection a, b;
    std::atomic<bool> aConnected{false}, bServed{false};
    bool aOk = false, bOk = false;
    RunClients(
        [&] {
            a = Connect(pipeName);
            aConnected = true;
            for (DWORD start = ::GetTickCount(); !bServed && ::GetTickCount() - start < 10000;)
                ::Sleep(5);
            PipePacket request = Request(4711, 1, u"a"), reply;
            aOk = RoundTrip(a, request, reply) && reply.jobId == 1;
        },
        [&] {
            while (!aConnected) ::Sleep(5);
            b = Connect(pipeName);
            PipePacket request = Request(4711, 2, u"b"), reply;
            bOk = RoundTrip(b, request, reply) && reply.jobId == 2;
            bServed = true;
        });
    EXPECT_TRUE(aOk);
    EXPECT_TRUE(bOk);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].jobId, 2);  // b first, while a was waiting
}

// Every connection has an id of its own, and the window hears when it closes, so that the jobs a
// driver started end with it.
TEST_F(PipeServer, EachConnectionIsNamedAndItsCloseIsHeard) {
    RunClients(
        [&] {
            pellacor::Connection pipe = Connect(pipeName);
            PipePacket reply;
            RoundTrip(pipe, Request(4711, 1, u"a"), reply);
        },
        [&] {
            pellacor::Connection pipe = Connect(pipeName);
            PipePacket reply;
            RoundTrip(pipe, Request(4711, 2, u"b"), reply);
        });
    WaitForTrace(L"InstanceThreadProcessComm: Exit", 2);
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_NE(connections[0], 0u);
    EXPECT_NE(connections[0], connections[1]);
    std::vector<uint32_t> heard = closed, expected = connections;
    std::sort(heard.begin(), heard.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(heard, expected);
}

// A start of document waits for its user's answer on its connection, not in the window: the
// window's thread stays free, and a driver that goes meanwhile is noticed within a moment.
TEST_F(PipeServer, DriverThatGoesBeforeTheAnswerIsNoticed) {
    nextResult = 41;
    answerAtOnce = false;
    std::atomic<bool> sent{false};
    RunClients([&] {
        pellacor::Connection pipe = Connect(pipeName);
        const PipePacket request = Request(CMD_STARTDOC, 0, u"never answered");
        sent = pipe.Write(&request, sizeof request, {}, 5000) == pellacor::Status::kOk;
        for (DWORD start = ::GetTickCount(); received.empty() && ::GetTickCount() - start < 5000;)
            ::Sleep(5);
        PipePacket reply;
        EXPECT_EQ(pipe.Read(reply, 300), pellacor::Status::kTimedOut) << "no answer yet";
    });
    EXPECT_TRUE(sent);
    const DWORD start = ::GetTickCount();
    while (closed.empty() && ::GetTickCount() - start < 3000) Pump();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0], connections.at(0));
    EXPECT_LT(::GetTickCount() - start, 1500u);
}

}  // namespace
