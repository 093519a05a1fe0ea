#pragma once

#include <chrono>
#include <functional>

/** Times how long the calling thread holds one mutex: the executable that links LockHoldTimer.cpp
    replaces pthread_mutex_lock and pthread_mutex_unlock to see every take and release. */
namespace LockHoldTimer
{
    struct Holds
    {
        /** The longest single hold, from the outermost take to its release. */
        std::chrono::duration<double, std::micro> longest {};
        /** How many times the thread took the mutex while it did not hold it already. */
        int takes = 0;
    };

    /** The holds of the mutex by this thread while the work runs. */
    Holds during (const void* mutex, const std::function<void()>& work);
}
