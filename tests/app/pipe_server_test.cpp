// The pipe server in this process, with a stand-in main window that records what it is sent.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "app/pipe_name.h"
#include "app/pipe_server.h"
#include "common/messages.h"
#include "common/trace.h"
#include "tools/pipe_client.h"

namespace {

constexpr wchar_t kClassName[] = L"PellacorPipeTest";
WPARAM packetToken = 0;  // the one the server was handed
std::vector<PipePacket> received;
std::vector<WPARAM> receivedTokens;
LRESULT nextResult = 0;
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

LRESULT CALLBACK StandInProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_JOBPACKET) {
        try {
            received.push_back(*reinterpret_cast<const PipePacket*>(lParam));
            receivedTokens.push_back(wParam);
        } catch (...) {
            return 0;  // a missing packet fails the test that waits for it
        }
        return nextResult;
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
        nextResult = 0;
    }

    void TearDown() override {
        for (WPARAM token : receivedTokens) EXPECT_EQ(token, packetToken);
    }

    static PipePacket Request(int32_t command, int32_t jobId, const char16_t* name) {
        PipePacket packet = client::MakePacket(command, jobId);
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
        fw::UniqueKernelHandle pipe = client::Connect(pipeName);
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
    fw::UniqueKernelHandle pipe;
    for (const Case& c : cases) {
        nextResult = c.result;
        PipePacket request = Request(c.command, 7, u"Report"), reply;
        bool ok = false;
        RunClients([&] {
            if (!pipe) pipe = client::Connect(pipeName);
            ok = client::RoundTrip(pipe.get(), request, reply);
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
    fw::UniqueKernelHandle pipe;
    for (const auto& chunks : pieces) {
        PipePacket request = Request(4711, 3, u"pieces"), reply;
        bool ok = false;
        RunClients([&] {
            if (!pipe) pipe = client::Connect(pipeName);
            ok = client::WriteInChunks(pipe.get(), &request, sizeof request, chunks) &&
                 client::ReadReply(pipe.get(), reply);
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
            fw::UniqueKernelHandle pipe = client::Connect(pipeName);
            PipePacket reply;
            brokenOk = client::RoundTrip(pipe.get(), first, reply) &&
                       client::WriteInChunks(pipe.get(), &partial, 100, {});
            halfSent = true;
            // The half packet stays pending until the other client is done.
            for (DWORD start = ::GetTickCount(); !othersDone && ::GetTickCount() - start < 10000;)
                ::Sleep(5);
        },
        [&] {
            for (DWORD start = ::GetTickCount(); !halfSent && ::GetTickCount() - start < 10000;)
                ::Sleep(5);
            fw::UniqueKernelHandle pipe = client::Connect(pipeName);
            for (int i = 0; i < 20; ++i) {
                PipePacket request = Request(4711, 100 + i, u"other"), reply;
                othersOk += client::RoundTrip(pipe.get(), request, reply) &&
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
    fw::UniqueKernelHandle a, b;
    std::atomic<bool> aConnected{false}, bServed{false};
    bool aOk = false, bOk = false;
    RunClients(
        [&] {
            a = client::Connect(pipeName);
            aConnected = true;
            for (DWORD start = ::GetTickCount(); !bServed && ::GetTickCount() - start < 10000;)
                ::Sleep(5);
            PipePacket request = Request(4711, 1, u"a"), reply;
            aOk = client::RoundTrip(a.get(), request, reply) && reply.jobId == 1;
        },
        [&] {
            while (!aConnected) ::Sleep(5);
            b = client::Connect(pipeName);
            PipePacket request = Request(4711, 2, u"b"), reply;
            bOk = client::RoundTrip(b.get(), request, reply) && reply.jobId == 2;
            bServed = true;
        });
    EXPECT_TRUE(aOk);
    EXPECT_TRUE(bOk);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].jobId, 2);  // b first, while a was waiting
}

}  // namespace
