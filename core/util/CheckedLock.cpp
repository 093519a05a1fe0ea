/*
 * Wraps a recursive critical section with a nesting count and the owning thread's id, so a thread
 * can ask whether it holds the lock and debug builds can stop on misuse.
 */
#include "core/util/CheckedLock.h"
#include <cstdio>
#include <cstdlib>

void CheckedLock::enter() const noexcept
{
    lock.enter();

    if (depth++ == 0)
        owner = juce::Thread::getCurrentThreadId();
}

void CheckedLock::exit() const noexcept
{
    // The owner is cleared before the section is released, so it cannot overwrite the id of a
    // thread that enters next.
    if (--depth == 0)
        owner = nullptr;

    lock.exit();
}

bool CheckedLock::isHeldByCurrentThread() const noexcept
{
    return owner.load() == juce::Thread::getCurrentThreadId();
}

bool CheckedLock::isHeldOnceByCurrentThread() const noexcept
{
    // depth only changes under the lock, so its holder may read it.
    return isHeldByCurrentThread() && depth == 1;
}

#if JUCE_DEBUG
void CheckedLock::stop (const char* what, const char* fault, const char* lockName) noexcept
{
    std::fprintf (stderr, "Zelk: %s %s %s\n", what, fault, lockName);
    std::abort();
}
#endif
