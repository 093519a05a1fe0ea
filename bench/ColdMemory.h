#pragma once

#include <malloc.h>
#include <cstddef>
#include <vector>

/** Makes the process's memory as cold as a host's is when the user comes back to the plug-in:
    whatever the song and the editor last touched is pushed out of every cache level by writing
    a buffer larger than the last-level cache, and the memory freed since is handed back to the
    system (malloc_trim), so that storage made afresh faults its pages in again. */
inline void makeMemoryCold()
{
    constexpr std::size_t evictionBytes = std::size_t (128) << 20;
    constexpr std::size_t cacheLine = 64;
    static std::vector<unsigned char> eviction (evictionBytes);
    static unsigned char round = 0;

    ++round;

    for (std::size_t i = 0; i < evictionBytes; i += cacheLine)
        eviction[i] = round;

    malloc_trim (0);
}
