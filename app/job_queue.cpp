#include "app/job_queue.h"

int32_t DispatchJobPacket(const PipePacket&) {
    return 0;  // no job queue yet: every command is refused
}
