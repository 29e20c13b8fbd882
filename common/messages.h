// The program's own window messages. Menu commands are resource ids: res/resource.h.
#pragma once

#include <windows.h>

constexpr UINT UM_SENDMAIL = WM_USER + 101;  // main window, posted: e-mail the finished PDF
// Main window, sent by the pipe threads: one packet (LPARAM), with the run's packet token as
// WPARAM; without the token the packet is not read.
constexpr UINT UM_JOBPACKET = WM_USER + 103;
constexpr UINT UM_SILENTRUN = WM_USER + 104;  // destination dialog, posted: accept silently
// Main window, sent by a pipe thread with the token: the answer to a start of document that its
// connection waits for (LPARAM as UM_JOBPACKET's; the packet's jobId names the job).
constexpr UINT UM_JOBANSWER = WM_USER + 105;
// Main window, sent by a pipe thread with the token: its connection has closed (LPARAM its id).
constexpr UINT UM_CONNECTIONCLOSED = WM_USER + 106;
