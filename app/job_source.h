// What the pipe's connection threads hand the main window with each message: a packet and the
// connection it came by.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/pipe_packet.h"

struct JobSource {
    uint32_t connection = 0;    // the driver's connection; 0 for WM_COPYDATA
    HANDLE answered = nullptr;  // the connection's event, set when a job it started is answered
};

// UM_JOBPACKET's and UM_JOBANSWER's LPARAM. Lent for the call only.
struct ConnectionMessage {
    const PipePacket* packet = nullptr;
    JobSource source;
};
