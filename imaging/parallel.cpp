#include "imaging/parallel.h"

#include <exception>
#include <mutex>
#include <vector>

#include "imaging/monitor.h"

namespace imaging {
namespace {

// Threads that wait for the jobs of one call after another. Worker n runs job index n.
class WorkerPool {
public:
    // False when the pool is in use; otherwise every index has run when it returns.
    bool TryRun(int threads, const std::function<void(int)>& job) {
        std::unique_lock<std::mutex> call(call_, std::try_to_lock);
        if (!call.owns_lock()) return false;
        Grow(threads - 1);
        const int helpers = std::min(threads - 1, static_cast<int>(workers_.size()));
        {
            Monitor::Hold hold(monitor_);
            job_ = &job;
            active_ = helpers;
            pending_ = helpers;
            ++generation_;
        }
        monitor_.WakeAll();
        job(0);
        for (int i = helpers + 1; i < threads; ++i) job(i);  // no thread for these
        Monitor::Hold hold(monitor_);
        hold.WaitDone([this] { return pending_ == 0; });
        job_ = nullptr;
        return true;
    }

private:
    void Grow(int wanted) {
        while (static_cast<int>(workers_.size()) < wanted) {
            try {
                const int index = static_cast<int>(workers_.size()) + 1;
                workers_.emplace_back([this, index] { Loop(index); });
            } catch (const std::exception&) {
                return;  // fewer threads: the caller runs the rest
            }
        }
    }

    void Loop(int index) {
        uint64_t seen = 0;
        for (;;) {
            const std::function<void(int)>* job = nullptr;
            {
                Monitor::Hold hold(monitor_);
                hold.WaitWake([&] { return generation_ != seen; });
                seen = generation_;
                if (index > active_) continue;
                job = job_;
            }
            (*job)(index);
            bool last = false;
            {
                Monitor::Hold hold(monitor_);
                last = --pending_ == 0;
            }
            if (last) monitor_.WakeDone();
        }
    }

    std::mutex call_;  // one call at a time
    Monitor monitor_;
    std::vector<std::thread> workers_;
    uint64_t generation_ = 0;
    const std::function<void(int)>* job_ = nullptr;
    int active_ = 0;   // indices 1 .. active_ run on workers in this call
    int pending_ = 0;  // of those, not yet done
};

// Never destroyed: its threads wait until the process ends.
WorkerPool& Pool() {
    static WorkerPool* pool = new WorkerPool;
    return *pool;
}

}  // namespace

void RunInParallel(int threads, const std::function<void(int)>& job) {
    if (threads <= 1) {
        job(0);
        return;
    }
    if (Pool().TryRun(threads, job)) return;
    std::vector<std::thread> own;
    int started = 1;
    try {
        own.reserve(static_cast<size_t>(threads - 1));
        for (; started < threads; ++started) own.emplace_back(job, started);
    } catch (const std::exception&) {
    }
    job(0);
    for (int i = started; i < threads; ++i) job(i);
    for (std::thread& t : own) t.join();
}

}  // namespace imaging
