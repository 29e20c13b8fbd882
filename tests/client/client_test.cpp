// The client's side of the pipe against servers that are not Pellacor, or misbehave. Pellacor
// itself is not running here: each test program has a Wine prefix of its own.
#include "client/pellacor_client.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/handles.h"
#include "tests/support/processes.h"
#include "tests/support/temp_folder.h"

namespace {

using pellacor::Status;
using testing_support::ProgramPath;
using testing_support::TempFolder;

const wchar_t kSettingsKey[] = L"SOFTWARE\\Vantrel\\Orlenta\\Settings";

// A server of this process on `name`, for one client: it reads what it is sent, and then answers,
// says nothing, or goes, as `behaviour` says.
class StandInServer {
public:
    enum Behaviour { kReads, kNeverAnswers, kGoesAfterReading };

    StandInServer(const std::wstring& name, Behaviour behaviour)
        : pipe_(::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1,
                                   kPipePacketSize, kPipePacketSize, 5000, nullptr)),
          thread_([this, behaviour] { Serve(behaviour); }) {}
    ~StandInServer() {
        done_ = true;
        thread_.join();
    }
    explicit operator bool() const { return static_cast<bool>(pipe_); }
    // Bytes that reached the server.
    size_t received() const { return received_; }
    // Lets a server that never answers go.
    void Finish() { done_ = true; }

private:
    void Serve(Behaviour behaviour) {
        if (!::ConnectNamedPipe(pipe_.get(), nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED)
            return;
        char buffer[kPipePacketSize];
        DWORD got = 0;
        while (received_ < kPipePacketSize &&
               ::ReadFile(pipe_.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
            received_ += got;
        if (behaviour == kGoesAfterReading) ::DisconnectNamedPipe(pipe_.get());
        // kNeverAnswers: holds the connection until the test is done with it.
        while (behaviour == kNeverAnswers && !done_) ::Sleep(10);
    }

    fw::UniqueKernelHandle pipe_;
    std::atomic<size_t> received_{0};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST(PipeClient, ProgramThatTookThePipesNameFirstGetsNothing) {
    StandInServer squatter(pellacor::SessionPipeName(), StandInServer::kReads);
    ASSERT_TRUE(squatter);
    pellacor::Connection connection;
    EXPECT_EQ(connection.Open(), Status::kNotPellacor);
    EXPECT_FALSE(connection.IsOpen());
    ::Sleep(100);
    EXPECT_EQ(squatter.received(), 0u) << "not a byte of a job";
}

// A program file named Pellacor.exe counts as Pellacor only in the folder the machine names as
// Pellacor's, when it names one.
TEST(PipeClient, PellacorsProgramFileInTheInstalledFolderOnly) {
    TempFolder folder, elsewhere;
    const std::wstring program = folder.File(L"Pellacor.exe");
    ASSERT_TRUE(::CopyFileW(ProgramPath(L"driverclient.exe").c_str(), program.c_str(), FALSE));
    const struct {
        const char* what;
        const std::wstring* location;  // null: none named
        Status expected;
    } cases[] = {
        {"no folder named", nullptr, Status::kOk},
        {"its folder named", &folder.path(), Status::kOk},
        {"another folder named", &elsewhere.path(), Status::kNotPellacor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSettingsKey, L"Location");
        if (c.location != nullptr) {
            ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kSettingsKey, L"Location", REG_SZ,
                                        c.location->c_str(),
                                        static_cast<DWORD>((c.location->size() + 1) * 2)),
                      ERROR_SUCCESS);
        }
        testing_support::Process server =
            testing_support::Start(program, L"echo-server --pipe " + pellacor::SessionPipeName());
        ASSERT_TRUE(server.handle);
        pellacor::Connection connection;
        EXPECT_EQ(connection.Open(pellacor::SessionPipeName(), 10000), c.expected);
        if (c.expected == Status::kOk) {
            PipePacket request = pellacor::MakePacket(4711, 7), reply;
            EXPECT_EQ(connection.Exchange(request, reply, 5000), Status::kOk);
            EXPECT_EQ(reply.jobId, 7);
        }
        connection.Close();
        EXPECT_EQ(testing_support::WaitForExit(server, 5000), 0);
    }
    ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSettingsKey, L"Location");
}

// A reply that does not come in time, or a server that goes: the call says so and the connection
// is closed, never left half way through a packet.
TEST(PipeClient, TimeOutsAndBrokenPipesCloseTheConnection) {
    const std::wstring name =
        L"\\\\.\\pipe\\PellacorClientTest" + std::to_wstring(::GetCurrentProcessId());
    {
        pellacor::Connection connection;
        const DWORD start = ::GetTickCount();
        EXPECT_EQ(connection.Open(name, 300, pellacor::ServerCheck::kAny), Status::kNotRunning);
        EXPECT_GE(::GetTickCount() - start, 250u);
    }
    const struct {
        StandInServer::Behaviour behaviour;
        Status expected;
    } cases[] = {
        {StandInServer::kNeverAnswers, Status::kTimedOut},
        {StandInServer::kGoesAfterReading, Status::kBroken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        StandInServer server(name, c.behaviour);
        ASSERT_TRUE(server);
        pellacor::Connection connection;
        ASSERT_EQ(connection.Open(name, 5000, pellacor::ServerCheck::kAny), Status::kOk);
        PipePacket request = pellacor::MakePacket(CMD_ADD_PAGE, 41), reply;
        const DWORD start = ::GetTickCount();
        EXPECT_EQ(connection.Exchange(request, reply, 500), c.expected);
        EXPECT_LT(::GetTickCount() - start, 2000u);
        EXPECT_FALSE(connection.IsOpen());
        EXPECT_EQ(server.received(), kPipePacketSize);
        server.Finish();
    }
}

}  // namespace
