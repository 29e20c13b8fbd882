// Load and speed runs of the driver client.
#pragma once

#include <string>

#include <windows.h>

// Round trips of one packet on one connection, against Pellacor and against two echo servers of
// our own (bare, and with one SendMessageW per packet); prints median and 99th percentile latency
// and round trips per second.
int RunBenchmark(const std::wstring& pipeName, DWORD waitMs, int packets);

// A pipe with Pellacor's parameters that answers each packet with itself, for one client; with
// `viaWindow`, each packet is first sent to a window on another thread, as Pellacor does.
int RunEchoServer(const std::wstring& pipeName, bool viaWindow);

// `clients` connections at once, `packets` each, every reply checked against its request;
// prints Pellacor's handle count and memory before and after.
int RunStress(const std::wstring& pipeName, DWORD waitMs, int clients, int packets);
