#include "LockHoldTimer.h"
#include <dlfcn.h>
#include <pthread.h>
#include <algorithm>
#include <atomic>

namespace
{
    using Clock = std::chrono::steady_clock;
    using MutexFunction = int (*) (pthread_mutex_t*);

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

    thread_local const void* watched = nullptr;
    thread_local int depth = 0;
    thread_local Clock::time_point holdStart;
    thread_local LockHoldTimer::Holds holds;
}

namespace LockHoldTimer
{
    Holds during (const void* mutex, const std::function<void()>& work)
    {
        watched = mutex;
        depth = 0;
        holds = {};
        work();
        watched = nullptr;
        return holds;
    }
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    const auto result = libraryFunction (realLock, "pthread_mutex_lock") (mutex);

    if (mutex == watched && result == 0 && depth++ == 0)
    {
        ++holds.takes;
        holdStart = Clock::now();
    }

    return result;
}

extern "C" int pthread_mutex_unlock (pthread_mutex_t* mutex)
{
    if (mutex == watched && depth > 0 && --depth == 0)
        holds.longest = std::max (holds.longest, std::chrono::duration<double, std::micro> (Clock::now() - holdStart));

    return libraryFunction (realUnlock, "pthread_mutex_unlock") (mutex);
}
