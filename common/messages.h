// The program's own window messages.
#pragma once

#include <windows.h>

constexpr UINT UM_SENDMAIL = WM_USER + 101;   // main window, posted: e-mail the finished PDF
constexpr UINT UM_JOBPACKET = WM_USER + 103;  // main window, sent: one packet of the pipe
constexpr UINT UM_SILENTRUN = WM_USER + 104;  // destination dialog, posted: accept silently

// Commands of the hidden frame's menu.
constexpr UINT ID_OPEN_TEST_DIALOG = 133;
constexpr UINT ID_CLOSE_TEST_DIALOG = 134;
