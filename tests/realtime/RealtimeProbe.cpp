#include "RealtimeProbe.h"
#include <dlfcn.h>
#include <pthread.h>
#include <cstdlib>
#include <new>

namespace
{
    thread_local bool armed = false;
    thread_local RealtimeProbe::Report report;

    using MutexLock = int (*) (pthread_mutex_t*);

    // Resolved before main, so that no lookup happens while a thread is armed.
    const MutexLock realMutexLock = reinterpret_cast<MutexLock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

    void noteMutex (const void* mutex) noexcept
    {
        for (size_t i = 0; i < report.numMutexes; ++i)
            if (report.mutexes[i] == mutex)
                return;

        if (report.numMutexes < report.mutexes.size())
            report.mutexes[report.numMutexes++] = mutex;
        else
            ++report.otherMutexes;
    }

    void* allocate (std::size_t size) noexcept
    {
        if (armed)
            ++report.allocations;

        if (auto* memory = std::malloc (size == 0 ? 1 : size))
            return memory;

        std::abort();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
    {
        if (armed)
            ++report.allocations;

        const auto align = static_cast<std::size_t> (alignment);

        if (auto* memory = std::aligned_alloc (align, (size + align - 1) / align * align))
            return memory;

        std::abort();
    }
}

namespace RealtimeProbe
{
    void arm() noexcept
    {
        report = {};
        armed = true;
    }

    Report disarm() noexcept
    {
        armed = false;
        return report;
    }
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (armed)
        noteMutex (mutex);

    return realMutexLock (mutex);
}

void* operator new (std::size_t size)                                          { return allocate (size); }
void* operator new[] (std::size_t size)                                        { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept          { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept        { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment)              { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment)            { return allocateAligned (size, alignment); }

void operator delete (void* memory) noexcept                                   { std::free (memory); }
void operator delete[] (void* memory) noexcept                                 { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept                      { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept                    { std::free (memory); }
void operator delete (void* memory, std::align_val_t) noexcept                 { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept               { std::free (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept    { std::free (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept  { std::free (memory); }
