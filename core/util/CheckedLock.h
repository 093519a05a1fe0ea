#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

/** A recursive lock that knows whether the calling thread holds it, so that debug builds can
    stop at the first use of the live model made without the lock it needs.

    Thread model: two of these guard the live model.
    - The engine lock (ArpEngine::engineLock) is the one lock the audio thread takes: it holds it
      around its work on the model in a block. The audio thread changes only the engine's own
      lists (held notes, the record of played messages, saved chords), the current pattern index
      and the song's tempo and hold mode.
    - The song lock (AppSettings::songLock) keeps the song's writers apart. The song, its patterns
      and triggers are changed only away from the audio thread: by the editor, the tables and the
      host's state calls, on whatever thread the host makes them. So a reader of the song away
      from the audio thread has nothing to fear from the audio thread, and holds the song lock
      only; the audio thread never takes it.
    - A change of the live song holds both, the song lock first, and holds the engine lock only
      for the change itself: a swap, a cell write, one insertion or removal of a pointer. What a
      change needs is read and built before, under the song lock alone. Nothing holds the engine
      lock away from the audio thread for a pass that grows with the song; a bounded copy of the
      engine's own lists is taken under it, as the audio thread changes them.
    - Host parameters may arrive on the audio thread, and they write a pattern's settings and the
      song's shared values (Pattern::setNotePriority and its kin). Those values are atomics that
      such a setter changes under the engine lock alone; readers holding the song lock read them
      without a race.
    - Nobody calls into the host's parameter notifications while holding either lock: the
      framework holds each parameter's listener lock while calling listeners, and our listener
      takes the engine lock, so the two orders would deadlock. A current-pattern change made under
      a lock is therefore only noted, and pushed to the parameters once the thread that made it
      holds neither (see AppSettings::ModelLock and AppSettings::SongLock).

    Copies of the model built away from it (a SongCopy, an export's own engine, a pattern not yet
    in the song) are not the live model and go unchecked. */
class CheckedLock
{
public:
    /** The name is what a debug stop calls the lock. */
    explicit CheckedLock (const char* name) noexcept : lockName (name) {}

    void enter() const noexcept;
    void exit() const noexcept;

    bool isHeldByCurrentThread() const noexcept;
    /** True when the calling thread holds it and its next exit releases it. */
    bool isHeldOnceByCurrentThread() const noexcept;

    /** Debug builds stop the program, naming the change, when the calling thread does not hold
        the lock; release builds do nothing. */
    void expectHeld (const char* change) const noexcept
    {
       #if JUCE_DEBUG
        if (! isHeldByCurrentThread())
            stop (change, "changed the live model without holding the", lockName);
       #else
        juce::ignoreUnused (change);
       #endif
    }

   #if JUCE_DEBUG
    /** Prints "Zelk: <what> <fault> <lock>" and stops the program. */
    [[noreturn]] static void stop (const char* what, const char* fault, const char* lock) noexcept;
   #endif

    using ScopedLockType = juce::GenericScopedLock<CheckedLock>;

private:
    juce::CriticalSection lock;
    const char* const lockName;
    mutable std::atomic<juce::Thread::ThreadID> owner { nullptr };
    mutable int depth = 0;

    JUCE_DECLARE_NON_COPYABLE (CheckedLock)
};
