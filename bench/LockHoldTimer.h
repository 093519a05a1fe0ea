#pragma once

#include <chrono>
#include <functional>

/** Times how the calling thread holds one mutex and waits for it: the executable that links
    LockHoldTimer.cpp replaces pthread_mutex_lock and pthread_mutex_unlock to see every take and
    release. */
namespace LockHoldTimer
{
    using Micros = std::chrono::duration<double, std::micro>;

    struct Holds
    {
        /** The longest single hold, from the outermost take to its release, in wall-clock time. */
        Micros longest {};
        /** The longest single hold in the thread's own processor time (CLOCK_THREAD_CPUTIME_ID):
            what the holder spent working under the lock, without the time it lost its core. */
        Micros longestCpu {};
        /** The longest wait for the mutex, from the call that asks for it to the take. */
        Micros longestWait {};
        /** How many times the thread took the mutex while it did not hold it already. */
        int takes = 0;
    };

    /** The holds of the mutex by this thread while the work runs. */
    Holds during (const void* mutex, const std::function<void()>& work);

    /** The calling thread's processor time. */
    Micros threadCpuTime() noexcept;
}
