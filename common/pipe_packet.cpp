/*
 * Turns the job queue's result into the pipe reply, and builds the per-session pipe name.
 */
#include "common/pipe_packet.h"

void ApplyDispatchResult(PipePacket& packet, int32_t result) {
    switch (packet.command) {
        case CMD_STARTDOC:
            packet.jobId = result;
            break;
        case CMD_ADD_PAGE:
        case CMD_ENDDOC:
            if (result == 0) packet.command = 0;
            break;
        default:
            break;
    }
}

std::u16string MakePipeName(const std::u16string& className, uint32_t sessionId) {
    std::u16string name = u"\\\\.\\pipe\\" + className;
    // Decimal digits are ASCII, so widening each char gives UTF-16; session 2 appends u"2".
    for (char c : std::to_string(sessionId)) name += static_cast<char16_t>(c);
    return name;
}
