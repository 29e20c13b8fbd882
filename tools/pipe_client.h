// The driver's side of the print-job pipe, shared by the driver client and the tests.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/pipe_packet.h"
#include "framework/handles.h"

namespace client {

// The pipe of Pellacor in this session.
std::wstring DefaultPipeName();

// Connects, retrying for up to `waitMs` while the server is not there yet or all instances are
// busy. Empty handle on failure.
fw::UniqueKernelHandle Connect(const std::wstring& pipeName, DWORD waitMs = 5000);

// Writes `size` bytes of `data` in pieces of the given sizes (the last size repeats).
bool WriteInChunks(HANDLE pipe, const void* data, size_t size, const std::vector<size_t>& chunks);

// Reads one whole reply; false when the pipe broke first.
bool ReadReply(HANDLE pipe, PipePacket& reply);

// One request, one reply.
bool RoundTrip(HANDLE pipe, const PipePacket& request, PipePacket& reply);

PipePacket MakePacket(int32_t command, int32_t jobId = 0);
std::u16string ToU16(const std::wstring& text);

// The running Pellacor's hidden window, or null.
HWND FindPellacorWindow();

}  // namespace client
