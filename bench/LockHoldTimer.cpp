/*
 * Replaces the C library's pthread_mutex_lock and pthread_mutex_unlock in the executable that
 * links it, forwards each call to the next definition that dlsym finds, and times only the one
 * mutex that `during` names on the calling thread. All the state is thread_local, so other
 * threads, whose watched pointer stays null, pass straight through. A depth count makes only the
 * outermost take and its matching release open and close a hold, so recursive takes are neither
 * counted nor timed again.
 */
#include "LockHoldTimer.h"
#include <dlfcn.h>
#include <pthread.h>
#include <time.h>
#include <algorithm>
#include <atomic>

namespace
{
    using Clock = std::chrono::steady_clock;
    using MutexFunction = int (*) (pthread_mutex_t*);
    using LockHoldTimer::Micros;

    /** The C library's function, looked up on first use: static constructors lock mutexes
        before this file's own static values exist. */
    MutexFunction libraryFunction (std::atomic<MutexFunction>& cached, const char* name)
    {
        if (auto* known = cached.load())
            return known;

        auto* found = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
        cached = found;
        return found;
    }

    std::atomic<MutexFunction> realLock { nullptr }, realUnlock { nullptr };

    // Null outside `during`, so no mutex compares equal to it.
    thread_local const void* watched = nullptr;
    thread_local int depth = 0;
    thread_local Clock::time_point holdStart;
    thread_local Micros holdStartCpu;
    thread_local LockHoldTimer::Holds holds;
}

namespace LockHoldTimer
{
    Holds during (const void* mutex, const std::function<void()>& work)
    {
        // Reset before the work so that a previous run's takes and holds do not carry over.
        watched = mutex;
        depth = 0;
        holds = {};
        work();
        watched = nullptr;
        return holds;
    }

    Micros threadCpuTime() noexcept
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return Micros ((double) now.tv_sec * 1.0e6 + (double) now.tv_nsec * 1.0e-3);
    }
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    const auto timed = mutex == watched && depth == 0;
    const auto asked = timed ? Clock::now() : Clock::time_point();
    const auto result = libraryFunction (realLock, "pthread_mutex_lock") (mutex);

    // The postfix test opens a hold only on the 0 to 1 step: a recursive second take moves depth
    // from 1 to 2 and adds no take.
    if (mutex == watched && result == 0 && depth++ == 0)
    {
        ++holds.takes;
        holdStart = Clock::now();
        holdStartCpu = LockHoldTimer::threadCpuTime();

        if (timed)
            holds.longestWait = std::max (holds.longestWait, Micros (holdStart - asked));
    }

    return result;
}

extern "C" int pthread_mutex_unlock (pthread_mutex_t* mutex)
{
    // depth > 0 keeps an unlock of a take made before `during` began from driving depth below
    // zero; only the 1 to 0 step closes a hold.
    if (mutex == watched && depth > 0 && --depth == 0)
    {
        holds.longestCpu = std::max (holds.longestCpu, LockHoldTimer::threadCpuTime() - holdStartCpu);
        holds.longest = std::max (holds.longest, Micros (Clock::now() - holdStart));
    }

    // Both clocks are read before the real release, so a hold ends just before the mutex is freed.
    return libraryFunction (realUnlock, "pthread_mutex_unlock") (mutex);
}
