#include "app/job_ids.h"

int32_t JobIdGenerator::Draw() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int32_t>((state_ >> 16) & 0x7FFF);
}

int32_t JobIdGenerator::DrawUnique(const std::function<bool(int32_t)>& taken) {
    // Every value recurs within 2^32 draws; far fewer jobs can be open than values exist, so
    // the bound only keeps a list that holds them all from hanging the program.
    for (int tries = 0; tries < (1 << 20); ++tries) {
        const int32_t id = Draw();
        if (id != 0 && !taken(id)) return id;
    }
    return 0;
}
