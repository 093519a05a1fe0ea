#pragma once

#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>
#include <memory>

// Waits on the message thread for what posted messages, timers, other threads and the window
// system bring about. A fixed turn of the message loop before a read passes on an idle machine
// and fails on a busy one: these run the loop in short slices and look again until the condition
// holds, and give up only at a deadline far beyond what a loaded machine under the sanitizers
// needs. A test then checks what it last saw, so a failure shows the last read.

/** How long a wait lasts before the test gives up. */
constexpr int waitDeadlineMs = 10000;

/** Runs the message loop in slices of a few milliseconds until the condition holds; false when
    it still does not hold at the deadline. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeLimitMs = waitDeadlineMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeLimitMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

/** Reads until accept takes the read or the deadline has passed, running the message loop
    between reads, and returns the last read for the test to check. */
template <typename Read, typename Accept>
auto pumpUntilRead (Read&& read, Accept&& accept, int timeLimitMs = waitDeadlineMs)
{
    auto value = read();
    pumpUntil ([&]
    {
        if (accept (value))
            return true;

        value = read();
        return false;
    }, timeLimitMs);
    return value;
}

/** Runs the message loop until every message posted before the call has been delivered, and
    what those posted in turn, a few rounds deep: for the checks that something does NOT happen
    in reply to a posted message. False at the deadline. */
inline bool pumpPostedMessages (int rounds = 4)
{
    for (int round = 0; round < rounds; ++round)
    {
        // Shared: after a deadline the marker may still arrive.
        const auto delivered = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });

        if (! pumpUntil ([&delivered] { return delivered->load(); }))
            return false;
    }

    return true;
}
