// The job queue's entry: where every packet from the pipe (or WM_COPYDATA) goes.
#pragma once

#include <cstdint>

#include "common/pipe_packet.h"

// Handles one packet on the user-interface thread and returns what goes into the reply
// (ApplyDispatchResult). `packet` is the queue's own copy.
int32_t DispatchJobPacket(const PipePacket& packet);
