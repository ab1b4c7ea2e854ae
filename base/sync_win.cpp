/*
 * Windows side of Mutex and Condition: each call casts the owner's one pointer-sized field to the
 * system's SRW lock or condition variable, which the static_assert below makes fit.
 */
#include <windows.h>

#include "base/sync.h"

namespace zephra {

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*),
              "the owners keep each in one pointer");

void Mutex::lock() {
    AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_));
}

void Mutex::unlock() {
    ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_));
}

void Condition::Await(Mutex& mutex) {
    // Flags 0 take the lock back exclusively on waking; Wait's loop then checks its predicate
    // again, so spurious wakes are harmless.
    SleepConditionVariableSRW(reinterpret_cast<PCONDITION_VARIABLE>(&condition_),
                              reinterpret_cast<PSRWLOCK>(&mutex.lock_), INFINITE, 0);
}

void Condition::NotifyAll() {
    WakeAllConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&condition_));
}

}  // namespace zephra
