#pragma once

#include <array>
#include <cstddef>

/** Watches what the calling thread does while it is armed: every heap allocation (malloc, calloc,
    realloc and the aligned forms, which operator new, juce::Array and juce::MidiBuffer all reach),
    every release of heap memory and every mutex it locks. This executable replaces those C
    functions to see them, so it holds only the tests that need it. Of the watched mutex it also
    counts the holds and the page faults taken while holding it: a page first touched under the
    lock keeps the audio thread waiting while the system supplies it. */
namespace RealtimeProbe
{
    struct Report
    {
        long allocations = 0;
        long allocationsUnderWatchedMutex = 0;    // made while this thread held the watched mutex
        long freesUnderWatchedMutex = 0;          // memory given back while it held it
        long takesOfWatchedMutex = 0;             // times it took the mutex without holding it already
        long takesOfWatchedMutexInsideOuter = 0;  // of those, the ones made while it held the outer mutex
        std::array<const void*, 16> mutexes {};   // the distinct mutexes locked, first come first
        size_t numMutexes = 0;
        long otherMutexes = 0;                    // locks beyond the list's room
        long pageFaultsUnderWatchedMutex = 0;     // minor faults of this thread while it held it
    };

    /** Starts watching the calling thread, forgetting what was seen before; with a mutex, also
        counts the thread's takes of that mutex and the allocations and frees made while the
        thread holds it; with an outer mutex too, the takes made while the thread held that one. */
    void arm (const void* mutexToWatch = nullptr, const void* outerMutex = nullptr) noexcept;
    /** Stops watching and tells what was seen since arm(). */
    Report disarm() noexcept;
    /** While armed: just before the thread takes the watched mutex for the take-th time since
        arm() (counted from 1), without holding it already, runs action (context) once, unwatched,
        as if another thread got in between two holds. arm() forgets it. */
    void runBeforeTake (long take, void (*action) (void*), void* context) noexcept;
}
