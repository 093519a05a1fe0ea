// zelk_hold_probe: preloaded into a host (LD_PRELOAD), it times every hold, by every thread, of
// each pthread mutex that the audio thread takes (the thread named in ZELK_PROBE_AUDIO_THREAD), in
// the holder's processor time and in wall time, and how long each take waited. At exit it reports
// those mutexes, one line per thread that took each, into the file named in ZELK_PROBE_REPORT or
// onto stderr.
//
// The processor clock of a thread is a system call (about a microsecond here), so only holds of
// mutexes the audio thread has taken are timed: with every hold timed, a state save of a large
// song, which takes other mutexes millions of times, ran four to eight times slower than without
// the probe. A hold starts being timed once the audio thread has taken its mutex for the first
// time; the holds before are only counted.
//
// The hooks run inside every lock of the process, the audio thread's included: they take no
// mutex and allocate nothing once a thread has its record. Each thread's record is mapped once,
// on its first take, and pushed onto a lock-free list that the report walks; it holds a fixed
// open-addressed table of the mutexes the thread took. Records outlive their threads, so the
// report covers threads that have already ended. Counters are the owning thread's alone and are
// read without synchronisation at exit, while a thread still running may be changing them: the
// report is a measurement, not a ledger.
//
// Only the outermost take of a recursive mutex (as JUCE's CriticalSection is) starts a hold.
// A condition variable's wait releases and retakes its mutex inside the C library, unseen here:
// the wall hold of such a mutex includes the wait, its processor time does not.

#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <time.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
    using MutexFunction = int (*) (pthread_mutex_t*);

    constexpr int tableBits = 12;
    constexpr int tableSize = 1 << tableBits;   // distinct mutexes a thread can take
    constexpr int maxProbes = 64;        // table entries looked at before a take goes unrecorded
    constexpr int maxNesting = 16;       // outermost holds a thread can have at once
    constexpr int subBuckets = 4;        // histogram buckets per power of two of nanoseconds
    constexpr int numBuckets = 40 * subBuckets;

    // All zeros is the empty state of both: a record is fresh mapped memory, of which only the
    // pages that a thread's mutexes fall on are ever touched.
    struct MutexRecord
    {
        const pthread_mutex_t* mutex;
        int kind;
        int depth;
        bool timed;   // the current hold is timed
        std::uint64_t takes;
        std::int64_t longestCpu, longestWall, longestWait;
        std::int64_t longestCpuAt, longestWaitAt;   // when they began, on the monotonic clock
        std::int64_t startCpu, startWall;
        const pthread_mutex_t* outer;   // held by the thread at its latest outermost take
        std::uint32_t cpuHistogram[numBuckets];
    };

    struct ThreadRecord
    {
        ThreadRecord* next;
        char name[16];
        long id;   // the kernel's thread id; the main thread's is the process id
        bool isAudio;
        std::uint64_t takes;
        std::uint64_t untracked;   // takes of mutexes that found the table full
        int heldCount;
        MutexRecord* held[maxNesting];
        MutexRecord table[tableSize];
    };

    std::atomic<ThreadRecord*> threads { nullptr };
    char audioThreadName[16];

    // The mutexes the audio thread has taken, in the order of its first takes. Only the audio
    // thread appends; the others read up to the published count.
    constexpr int maxWatched = 64;
    std::atomic<const pthread_mutex_t*> watched[maxWatched];
    std::atomic<int> numWatched { 0 };
    std::atomic<bool> recording { true };
    thread_local ThreadRecord* self __attribute__ ((tls_model ("initial-exec"))) = nullptr;
    thread_local bool inHook __attribute__ ((tls_model ("initial-exec"))) = false;

    /** The C library's function, looked up on first use: constructors of libraries loaded
        before this one's own run may already lock mutexes. */
    template <typename Function>
    Function real (std::atomic<Function>& cached, const char* name)
    {
        if (auto* known = cached.load (std::memory_order_relaxed))
            return known;

        auto* found = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        cached.store (found, std::memory_order_relaxed);
        return found;
    }

    std::atomic<MutexFunction> realLock { nullptr }, realTryLock { nullptr }, realUnlock { nullptr };

    std::int64_t now (clockid_t clock) noexcept
    {
        timespec t {};
        clock_gettime (clock, &t);
        return (std::int64_t) t.tv_sec * 1000000000 + t.tv_nsec;
    }

    void readThreadName (ThreadRecord& record) noexcept
    {
        // The kernel's own call for the calling thread: no file is read, nothing is allocated.
        prctl (PR_GET_NAME, record.name, 0, 0, 0);
        record.isAudio = audioThreadName[0] != 0 && std::strcmp (record.name, audioThreadName) == 0;
    }

    bool isWatched (const pthread_mutex_t* mutex) noexcept
    {
        const auto count = numWatched.load (std::memory_order_acquire);

        for (int i = 0; i < count; ++i)
            if (watched[i].load (std::memory_order_relaxed) == mutex)
                return true;

        return false;
    }

    /** Whether a take of the mutex by this thread is timed; the audio thread's takes always are. */
    bool timesTake (const ThreadRecord& thread, const pthread_mutex_t* mutex) noexcept
    {
        if (isWatched (mutex))
            return true;

        if (! thread.isAudio)
            return false;

        const auto count = numWatched.load (std::memory_order_relaxed);

        if (count < maxWatched)
        {
            watched[count].store (mutex, std::memory_order_relaxed);
            numWatched.store (count + 1, std::memory_order_release);
        }

        return true;
    }

    /** The calling thread's record, mapped and listed on its first take. */
    ThreadRecord* threadRecord() noexcept
    {
        if (self != nullptr)
            return self;

        void* memory = mmap (nullptr, sizeof (ThreadRecord), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

        if (memory == MAP_FAILED)
            return nullptr;

        auto* record = new (memory) ThreadRecord;
        record->id = syscall (SYS_gettid);
        readThreadName (*record);
        record->next = threads.load();

        while (! threads.compare_exchange_weak (record->next, record))
        {
        }

        self = record;
        return record;
    }

    MutexRecord* mutexRecord (ThreadRecord& thread, const pthread_mutex_t* mutex) noexcept
    {
        auto slot = (std::size_t) ((reinterpret_cast<std::uintptr_t> (mutex) >> 3) * 0x9e3779b97f4a7c15ull) >> (64 - tableBits);

        for (int probe = 0; probe < maxProbes; ++probe, ++slot)
        {
            auto& entry = thread.table[slot % tableSize];

            if (entry.mutex == mutex)
                return &entry;

            if (entry.mutex == nullptr)
            {
                entry.mutex = mutex;
                entry.kind = mutex->__data.__kind;
                return &entry;
            }
        }

        return nullptr;
    }

    int bucketOf (std::int64_t nanoseconds) noexcept
    {
        const auto value = (std::uint64_t) std::max<std::int64_t> (nanoseconds, 1);
        const auto power = 63 - __builtin_clzll (value);
        const auto fraction = power >= 2 ? (int) ((value >> (power - 2)) & (subBuckets - 1)) : 0;
        return std::min (power * subBuckets + fraction, numBuckets - 1);
    }

    /** The upper edge of a bucket, in nanoseconds. */
    double bucketTop (int bucket) noexcept
    {
        const auto power = bucket / subBuckets;
        return (double) (1ull << power) * (1.0 + (double) (bucket % subBuckets + 1) / subBuckets);
    }

    /** The thread record, unless the hook must pass straight through: while reporting, or when
        the hook is reached from inside itself. */
    ThreadRecord* recorder() noexcept
    {
        if (inHook || ! recording.load (std::memory_order_relaxed))
            return nullptr;

        return threadRecord();
    }

    void startHold (ThreadRecord& thread, MutexRecord& record, std::int64_t asked) noexcept
    {
        record.depth = 1;
        ++record.takes;
        ++thread.takes;
        record.outer = thread.heldCount > 0 ? thread.held[thread.heldCount - 1]->mutex : nullptr;

        if (thread.heldCount < maxNesting)
            thread.held[thread.heldCount++] = &record;

        // A thread may be renamed after its first take (a new thread starts with its creator's
        // name): the name is read again, at ever longer intervals.
        if ((thread.takes & (thread.takes - 1)) == 0)
            readThreadName (thread);

        record.timed = asked >= 0;

        if (! record.timed)
            return;

        record.startWall = now (CLOCK_MONOTONIC);
        record.startCpu = now (CLOCK_THREAD_CPUTIME_ID);

        if (asked > 0 && record.startWall - asked > record.longestWait)
        {
            record.longestWait = record.startWall - asked;
            record.longestWaitAt = asked;
        }
    }

    void endHold (ThreadRecord& thread, MutexRecord& record) noexcept
    {
        if (record.timed)
        {
            const auto cpu = now (CLOCK_THREAD_CPUTIME_ID) - record.startCpu;
            const auto wall = now (CLOCK_MONOTONIC) - record.startWall;
            if (cpu > record.longestCpu)
            {
                record.longestCpu = cpu;
                record.longestCpuAt = record.startWall;
            }

            record.longestWall = std::max (record.longestWall, wall);
            ++record.cpuHistogram[bucketOf (cpu)];
        }

        record.depth = 0;

        // Holds usually end in the reverse order of their takes, but need not.
        for (int i = thread.heldCount; --i >= 0;)
        {
            if (thread.held[i] == &record)
            {
                std::memmove (thread.held + i, thread.held + i + 1, (size_t) (thread.heldCount - i - 1) * sizeof (thread.held[0]));
                --thread.heldCount;
                break;
            }
        }
    }

    int take (pthread_mutex_t* mutex, bool onlyTry)
    {
        auto* thread = recorder();
        auto* call = onlyTry ? real (realTryLock, "pthread_mutex_trylock") : real (realLock, "pthread_mutex_lock");

        if (thread == nullptr)
            return call (mutex);

        inHook = true;
        auto* record = mutexRecord (*thread, mutex);

        if (record == nullptr)
            ++thread->untracked;

        // The time of the call: -1 for an untimed take, 0 for a try, which never waits.
        const auto outermost = record != nullptr && record->depth == 0;
        const auto asked = outermost && timesTake (*thread, mutex) ? (onlyTry ? 0 : now (CLOCK_MONOTONIC)) : -1;
        const auto result = call (mutex);

        if (result == 0 && record != nullptr)
        {
            if (record->depth > 0)
                ++record->depth;
            else
                startHold (*thread, *record, asked);
        }

        inHook = false;
        return result;
    }

    //==============================================================================
    const char* kindText (int kind) noexcept
    {
        static const char* const types[] = { "plain", "recursive", "error-checking", "adaptive" };
        static char text[64];
        std::snprintf (text, sizeof (text), "%s%s", types[kind & 3], (kind & 32) != 0 ? ", priority inheritance" : "");
        return text;
    }

    double microseconds (std::int64_t nanoseconds) noexcept
    {
        return (double) nanoseconds / 1000.0;
    }

    double seconds (std::int64_t nanoseconds) noexcept
    {
        return (double) nanoseconds / 1.0e9;
    }

    std::uint64_t timedHolds (const MutexRecord& record) noexcept
    {
        std::uint64_t total = 0;

        for (auto count : record.cpuHistogram)
            total += count;

        return total;
    }

    /** The hold that `share` of the timed holds did not exceed, in microseconds (a bucket's top edge,
        at most a quarter above the true value). */
    double percentile (const MutexRecord& record, double share) noexcept
    {
        const auto wanted = (std::uint64_t) ((double) timedHolds (record) * share + 0.999999);
        std::uint64_t seen = 0;

        for (int bucket = 0; bucket < numBuckets; ++bucket)
            if ((seen += record.cpuHistogram[bucket]) >= wanted && wanted > 0)
                return std::min (bucketTop (bucket), (double) record.longestCpu) / 1000.0;

        return 0.0;
    }

    const MutexRecord* find (const ThreadRecord& thread, const pthread_mutex_t* mutex) noexcept
    {
        for (const auto& entry : thread.table)
            if (entry.mutex == mutex && entry.takes > 0)
                return &entry;

        return nullptr;
    }

    void report (std::FILE* out, const ThreadRecord& audio)
    {
        std::fprintf (out, "Mutexes taken by the audio thread \"%s\" (%llu takes in all), each with the threads that took it "
                           "(by name and thread id; the main thread's id is the process id, %ld).\n"
                           "takes = outermost takes; timed = those timed, from the audio thread's first take of the mutex on.\n"
                           "Holds in microseconds: cpu = the holder's processor time, p99/p99.9 from a histogram (at most 25%% high), "
                           "wall = wall-clock time; wait = wall time from the call to the take; \"at\" = when the longest began, in seconds "
                           "of the system's monotonic clock (zelk-host session prints its steps on it).\n",
                      audio.name, (unsigned long long) audio.takes, (long) getpid());

        for (const auto& mine : audio.table)
        {
            if (mine.takes == 0)
                continue;

            std::fprintf (out, "\nmutex %p (%s), taken by the audio thread %llu times, last inside %p\n",
                          (const void*) mine.mutex, kindText (mine.kind), (unsigned long long) mine.takes,
                          (const void*) mine.outer);
            std::fprintf (out, "  %-16s %8s %9s %9s %9s %12s %9s %9s %9s %9s %12s\n", "thread", "id", "takes", "timed", "cpu max",
                          "at", "cpu p99", "cpu p99.9", "wall max", "wait max", "at");

            for (auto* thread = threads.load(); thread != nullptr; thread = thread->next)
            {
                if (const auto* record = find (*thread, mine.mutex))
                    std::fprintf (out, "  %-16s %8ld %9llu %9llu %9.1f %12.3f %9.1f %9.1f %9.1f %9.1f %12.3f%s\n", thread->name,
                                  thread->id, (unsigned long long) record->takes, (unsigned long long) timedHolds (*record),
                                  microseconds (record->longestCpu), seconds (record->longestCpuAt),
                                  percentile (*record, 0.99), percentile (*record, 0.999),
                                  microseconds (record->longestWall), microseconds (record->longestWait),
                                  seconds (record->longestWaitAt),
                                  thread == &audio ? "   <- audio thread" : "");
            }
        }

        for (auto* thread = threads.load(); thread != nullptr; thread = thread->next)
            if (thread->untracked > 0)
                std::fprintf (out, "\n%s: %llu takes went unrecorded, its table was full\n", thread->name,
                              (unsigned long long) thread->untracked);
    }

    __attribute__ ((constructor)) void readSettings()
    {
        if (const auto* name = std::getenv ("ZELK_PROBE_AUDIO_THREAD"))
            std::strncpy (audioThreadName, name, sizeof (audioThreadName) - 1);
    }

    __attribute__ ((destructor)) void writeReport()
    {
        recording = false;
        const auto* path = std::getenv ("ZELK_PROBE_REPORT");
        auto* out = path != nullptr && *path != 0 ? std::fopen (path, "w") : stderr;

        if (out == nullptr)
            out = stderr;

        const ThreadRecord* audio = nullptr;

        for (auto* thread = threads.load(); thread != nullptr; thread = thread->next)
            if (thread->isAudio)
                audio = thread;

        if (audio != nullptr)
        {
            report (out, *audio);
        }
        else
        {
            std::fprintf (out, "No thread named \"%s\" took a mutex (set ZELK_PROBE_AUDIO_THREAD). Threads seen:\n", audioThreadName);

            for (auto* thread = threads.load(); thread != nullptr; thread = thread->next)
                std::fprintf (out, "  %s\n", thread->name);
        }

        if (out != stderr)
            std::fclose (out);
    }
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    return take (mutex, false);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    return take (mutex, true);
}

extern "C" int pthread_mutex_unlock (pthread_mutex_t* mutex)
{
    if (auto* thread = recorder())
    {
        inHook = true;

        if (auto* record = mutexRecord (*thread, mutex); record != nullptr && record->depth > 0 && --record->depth == 0)
            endHold (*thread, *record);

        inHook = false;
    }

    return real (realUnlock, "pthread_mutex_unlock") (mutex);
}
