// Sharing one image's work between the processor's cores: rows cut into bands, one thread each.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

namespace imaging {

// Threads worth starting for one page: the processor count, at most two (more cores bring little
// against memory bandwidth, and the machine has other work).
inline int PageThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n >= 2 ? 2 : 1;
}

// Calls body(first, last) for `threads` bands of [0, count), the first on the calling thread.
// `body` must not throw. False when a thread could not be started (the bands that did start have
// finished by then, so the work is incomplete).
template <typename Body>
bool ForEachBand(int count, int threads, const Body& body) {
    threads = std::max(1, std::min(threads, count));
    std::vector<std::thread> workers;
    bool started = true;
    try {
        workers.reserve(static_cast<size_t>(threads));
        for (int i = 1; i < threads; ++i)
            workers.emplace_back(body, static_cast<int>(int64_t{count} * i / threads),
                                 static_cast<int>(int64_t{count} * (i + 1) / threads));
    } catch (const std::exception&) {
        started = false;
    }
    if (started && count > 0) body(0, static_cast<int>(int64_t{count} / threads));
    for (std::thread& t : workers) t.join();
    return started;
}

}  // namespace imaging
