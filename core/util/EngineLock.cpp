/*
 * Wraps a recursive critical section with a nesting count and the owning thread's id, so callers
 * can check that they hold it.
 */
#include "core/util/EngineLock.h"
#include <cstdio>
#include <cstdlib>

void EngineLock::enter() const noexcept
{
    lock.enter();

    // Only the outermost enter records the owner; nested enters by the same thread only deepen the
    // count until exits return it to zero.
    if (depth++ == 0)
        owner = juce::Thread::getCurrentThreadId();
}

void EngineLock::exit() const noexcept
{
    if (--depth == 0)
        owner = nullptr;

    lock.exit();
}

bool EngineLock::isHeldByCurrentThread() const noexcept
{
    return owner.load() == juce::Thread::getCurrentThreadId();
}

bool EngineLock::isHeldOnceByCurrentThread() const noexcept
{
    // depth only changes under the lock, so its holder may read it.
    return isHeldByCurrentThread() && depth == 1;
}

#if JUCE_DEBUG
void EngineLock::failUnlockedChange (const char* change) noexcept
{
    std::fprintf (stderr, "Zelk: %s changed the live model without holding the engine lock\n", change);
    std::abort();
}
#endif
