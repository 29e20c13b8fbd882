// Sharing one image's work between the processor's cores: rows cut into bands, one thread each.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <thread>

namespace imaging {

// Threads worth starting for one page: the processor count, at most two (more cores bring little
// against memory bandwidth, and the machine has other work). Asked once: on Windows the count
// comes from the process's affinity, a call to the system each time.
inline int PageThreads() {
    static const int threads = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
    return threads;
}

// Calls job(0) .. job(threads - 1) at once: job(0) on the calling thread, the others on threads
// that wait from call to call, since starting a thread costs about a millisecond (several under
// Wine) and a page makes a dozen of these calls. When those threads are busy (a call from another
// thread, or from inside a job) the call starts threads of its own; when no thread can be had, the
// calling thread runs the remaining jobs itself. `job` must not throw.
void RunInParallel(int threads, const std::function<void(int index)>& job);

// Calls body(first, last) for `threads` bands of [0, count), the first on the calling thread.
// `body` must not throw. Every band is done when it returns.
template <typename Body>
void ForEachBand(int count, int threads, const Body& body) {
    threads = std::max(1, std::min(threads, count));
    if (count <= 0) return;
    RunInParallel(threads, [&](int i) {
        body(static_cast<int>(int64_t{count} * i / threads),
             static_cast<int>(int64_t{count} * (i + 1) / threads));
    });
}

}  // namespace imaging
