// A mutex and a condition variable for the few threads of an extraction, usable with std::lock_guard and
// std::unique_lock. On Windows they are the system's slim reader/writer lock and condition variable: the C++
// runtime's own (winpthreads) sleep and wake through semaphores and events, each a round trip to the kernel, or
// under Wine to its server, which a read-ahead that hands over thousands of chunks cannot afford. The system's
// wait without leaving the process when nobody waits, and on a futex under Wine.
#pragma once

#ifndef _WIN32
#include <condition_variable>
#include <mutex>
#endif

namespace zephra {

class Mutex {
  public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
#ifdef _WIN32
    void lock();
    void unlock();
#else
    void lock() {
        mutex_.lock();
    }
    void unlock() {
        mutex_.unlock();
    }
#endif

  private:
    friend class Condition;
#ifdef _WIN32
    void* lock_ = nullptr;  // an SRWLOCK, which is one pointer, all zero when free
#else
    std::mutex mutex_;
#endif
};

class Condition {
  public:
    Condition() = default;
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    // Sleeps with `mutex` released until `ready()` holds; `mutex` is held on the call and on return.
    template <class Lock, class Ready>
    void Wait(Lock& lock, Ready ready) {
        while (!ready())
            Await(*lock.mutex());
    }
    void NotifyAll();

  private:
#ifdef _WIN32
    void Await(Mutex& mutex);
    void* condition_ = nullptr;  // a CONDITION_VARIABLE, one pointer as well
#else
    void Await(Mutex& mutex) {
        std::unique_lock<std::mutex> held(mutex.mutex_, std::adopt_lock);
        condition_.wait(held);
        held.release();
    }
    std::condition_variable condition_;
#endif
};

#ifndef _WIN32
inline void Condition::NotifyAll() {
    condition_.notify_all();
}
#endif

}  // namespace zephra
