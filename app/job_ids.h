// Job ids of the print-job queue: the C library's rand sequence from seed 1, so that a driver and
// a support log see the same ids for the same order of jobs after every start.
#pragma once

#include <cstdint>
#include <functional>

class JobIdGenerator {
public:
    // The next value of the sequence, 0 to 32767.
    int32_t Draw();
    // The next value that is neither 0 (the reply's "refused") nor `taken`; the whole test runs
    // again for every value drawn. 0 when no such value came up in a long run of draws.
    int32_t DrawUnique(const std::function<bool(int32_t)>& taken);

private:
    uint32_t state_ = 1;
};
