// A lock with the two conditions a worker pool waits on. On Windows it is the system's slim lock
// and condition variables: the C++ library's, built on winpthreads, make every wait and wake a
// kernel object call, which under Wine is a round trip to the server (a parallel call cost four
// times what it costs natively).
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <condition_variable>
#include <mutex>
#endif

namespace imaging {

class Monitor {
public:
    Monitor() = default;
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // Holds the lock for its lifetime; waits release it while they sleep.
    class Hold {
    public:
        explicit Hold(Monitor& m) : m_(m) { m_.Lock(); }
        ~Hold() { m_.Unlock(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        template <typename Ready>
        void WaitWake(Ready ready) { m_.Wait(m_.wake_, ready); }
        template <typename Ready>
        void WaitDone(Ready ready) { m_.Wait(m_.done_, ready); }

    private:
        Monitor& m_;
    };

    void WakeAll() { NotifyAll(wake_); }
    void WakeDone() { NotifyOne(done_); }

private:
#ifdef _WIN32
    using Condition = CONDITION_VARIABLE;
    void Lock() { ::AcquireSRWLockExclusive(&lock_); }
    void Unlock() { ::ReleaseSRWLockExclusive(&lock_); }
    template <typename Ready>
    void Wait(Condition& c, Ready ready) {
        while (!ready()) ::SleepConditionVariableSRW(&c, &lock_, INFINITE, 0);
    }
    static void NotifyAll(Condition& c) { ::WakeAllConditionVariable(&c); }
    static void NotifyOne(Condition& c) { ::WakeConditionVariable(&c); }
    SRWLOCK lock_ = SRWLOCK_INIT;
    Condition wake_ = CONDITION_VARIABLE_INIT;
    Condition done_ = CONDITION_VARIABLE_INIT;
#else
    using Condition = std::condition_variable;
    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }
    template <typename Ready>
    void Wait(Condition& c, Ready ready) {
        std::unique_lock<std::mutex> lock(mutex_, std::adopt_lock);
        c.wait(lock, ready);
        lock.release();  // still held: the Hold unlocks it
    }
    static void NotifyAll(Condition& c) { c.notify_all(); }
    static void NotifyOne(Condition& c) { c.notify_one(); }
    std::mutex mutex_;
    Condition wake_;
    Condition done_;
#endif
};

}  // namespace imaging
