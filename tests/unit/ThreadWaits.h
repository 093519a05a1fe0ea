#pragma once

#include "MessageLoopWaits.h"
#include <atomic>
#include <chrono>
#include <thread>

// Waits, on a thread that runs no message loop, for what another thread of the test does. How
// much the other thread gets done in a given stretch is the scheduler's choice: on one busy core
// it may do nothing at all. So a test never counts what the other thread happened to do; it
// waits for each thing it needs done, giving its core away meanwhile, and gives up only at a
// deadline far beyond what a loaded machine needs.

/** Lets the other threads have the core for a moment. A short sleep, not a yield: a yield on a
    core shared with a busy process hands that process a whole time slice, which makes a wait
    many times longer than the work it waits for. */
inline void giveWayBriefly()
{
    std::this_thread::sleep_for (std::chrono::microseconds (50));
}

/** Looks again and again until the condition holds; false when it still does not hold at the
    deadline. */
template <typename Condition>
bool waitUntil (Condition&& condition, int timeLimitMs = waitDeadlineMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeLimitMs);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        giveWayBriefly();
    }

    return true;
}

/** Waits until the other thread has done a whole round that began after this call: one that
    counts its finished rounds has finished two more, since the first may have been under way
    already. False at the deadline. */
inline bool waitForAWholeRound (const std::atomic<int>& finishedRounds, int timeLimitMs = waitDeadlineMs)
{
    const auto target = finishedRounds.load() + 2;
    return waitUntil ([&] { return finishedRounds.load() >= target; }, timeLimitMs);
}
