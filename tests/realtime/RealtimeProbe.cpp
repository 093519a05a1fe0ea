/*
 * Replaces the C library's heap and mutex functions so that each call a thread makes is counted
 * into that thread's own report while the thread is armed. All state is thread_local, so arming
 * one thread never counts another's calls. arm() resets the report and names the watched and outer
 * mutexes, and the lock wrappers track nested holds of those. That yields first takes, page faults
 * and allocations during a hold. runBeforeTake() queues a callback that the lock wrapper fires
 * once, just before a chosen take.
 */
#include "RealtimeProbe.h"
#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <cerrno>
#include <cstdlib>
#include <utility>

// The C library's own allocator, under the names it exports for programs that replace malloc.
extern "C"
{
    // The replacements below forward here rather than to malloc and the rest, which would call
    // back into themselves.
    void* __libc_malloc (size_t size);
    void* __libc_calloc (size_t count, size_t size);
    void* __libc_realloc (void* memory, size_t size);
    void* __libc_memalign (size_t alignment, size_t size);
    void __libc_free (void* memory);
}

namespace
{
    thread_local bool armed = false;
    thread_local RealtimeProbe::Report report;
    thread_local const void* watchedMutex = nullptr;
    // Nesting depth of this thread's holds of the watched mutex; only a take that raises it from 0
    // counts as a take.
    thread_local int watchedDepth = 0;
    thread_local const void* outerMutex = nullptr;
    thread_local int outerDepth = 0;
    // Minor-fault count read at the outermost take, subtracted at the matching outermost unlock.
    thread_local long faultsAtHoldStart = 0;

    struct BeforeTake
    {
        long take = 0;
        void (*action) (void*) = nullptr;
        void* context = nullptr;
    };

    thread_local BeforeTake beforeTake;

    /** The action due before this take of the watched mutex, run unwatched. */
    void runActionBeforeTake (const void* mutex) noexcept
    {
        // Fires only when armed, on an outermost take, when it is the requested one: with take = 3
        // and two takes counted, 2 + 1 == 3.
        if (! armed || mutex != watchedMutex || watchedDepth > 0 || beforeTake.action == nullptr
            || report.takesOfWatchedMutex + 1 != beforeTake.take)
            return;

        // Cleared before running, so it fires once; disarmed meanwhile, so its allocations, locks
        // and takes on this thread count for nothing and cannot trigger it again.
        const auto due = std::exchange (beforeTake, {});
        armed = false;
        due.action (due.context);
        armed = true;
    }

    using MutexFunction = int (*) (pthread_mutex_t*);

    MutexFunction resolve (const char* name) noexcept
    {
        // RTLD_NEXT skips this executable's own definition and finds the C library's.
        return reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
    }

    // Resolved before main, so that no lookup happens while a thread is armed. A shared library
    // that locks a mutex from its own initialiser (the GL dispatch library does) runs before
    // this file's initialisers: it gets the function looked up on the spot.
    MutexFunction realMutexLock = resolve ("pthread_mutex_lock");
    MutexFunction realMutexUnlock = resolve ("pthread_mutex_unlock");

    void noteMutex (const void* mutex) noexcept
    {
        for (size_t i = 0; i < report.numMutexes; ++i)
            if (report.mutexes[i] == mutex)
                return;

        // Once the list is full, each lock of a mutex not in it adds one, repeats included.
        if (report.numMutexes < report.mutexes.size())
            report.mutexes[report.numMutexes++] = mutex;
        else
            ++report.otherMutexes;
    }

    long minorFaultsOfThisThread() noexcept
    {
        rusage usage {};
        // RUSAGE_THREAD counts this thread's faults only.
        getrusage (RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    }

    void noteAllocation() noexcept
    {
        if (! armed)
            return;

        // Each call counts one, realloc included whatever its arguments.
        ++report.allocations;

        if (watchedDepth > 0)
            ++report.allocationsUnderWatchedMutex;
    }

    void noteFree (const void* memory) noexcept
    {
        // free (nullptr) is not counted.
        if (armed && memory != nullptr && watchedDepth > 0)
            ++report.freesUnderWatchedMutex;
    }
}

namespace RealtimeProbe
{
    void arm (const void* mutexToWatch, const void* outer) noexcept
    {
        // Also drops a pending runBeforeTake().
        report = {};
        beforeTake = {};
        watchedMutex = mutexToWatch;
        watchedDepth = 0;
        outerMutex = outer;
        outerDepth = 0;
        armed = true;
    }

    Report disarm() noexcept
    {
        armed = false;
        return report;
    }

    void runBeforeTake (long take, void (*action) (void*), void* context) noexcept
    {
        beforeTake = { take, action, context };
    }
}

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        // Noted before the real lock, so a lock that then fails is still listed.
        if (armed)
            noteMutex (mutex);

        // Runs while this thread does not yet hold the mutex.
        runActionBeforeTake (mutex);

        // Reached when a lock comes before this file's initialisers have run.
        if (realMutexLock == nullptr)
            realMutexLock = resolve ("pthread_mutex_lock");

        const auto result = realMutexLock (mutex);

        if (armed && result == 0 && mutex == outerMutex)
            ++outerDepth;

        // The post-increment makes this true only for the outermost take; a failed lock changes
        // nothing.
        if (armed && result == 0 && mutex == watchedMutex && watchedDepth++ == 0)
        {
            ++report.takesOfWatchedMutex;
            report.takesOfWatchedMutexInsideOuter += outerDepth > 0 ? 1 : 0;
            faultsAtHoldStart = minorFaultsOfThisThread();
        }

        return result;
    }

    int pthread_mutex_unlock (pthread_mutex_t* mutex)
    {
        // Only the unlock that brings the depth back to zero adds faults; an unlock of a hold
        // taken before arm() finds depth 0 and is ignored.
        if (armed && mutex == watchedMutex && watchedDepth > 0 && --watchedDepth == 0)
            report.pageFaultsUnderWatchedMutex += minorFaultsOfThisThread() - faultsAtHoldStart;

        if (armed && mutex == outerMutex && outerDepth > 0)
            --outerDepth;

        if (realMutexUnlock == nullptr)
            realMutexUnlock = resolve ("pthread_mutex_unlock");

        return realMutexUnlock (mutex);
    }

    // Every allocation of the process comes through here, operator new's included.
    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void free (void* memory)
    {
        noteFree (memory);
        __libc_free (memory);
    }

    void* realloc (void* memory, size_t size)
    {
        noteAllocation();
        return __libc_realloc (memory, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        // Forwarded to memalign, as aligned_alloc has no C-library-internal name declared here.
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();

        // Any failure yields ENOMEM and leaves *result untouched.
        if (auto* memory = __libc_memalign (alignment, size))
        {
            *result = memory;
            return 0;
        }

        return ENOMEM;
    }
}
