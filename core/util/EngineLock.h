#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

/** The engine's critical section, which guards everything the audio thread and the message
    thread share: the song, the held-note list, the quantised input, the current pattern index,
    the engine's message lists and the queue of outgoing messages.

    Thread model
    - The audio thread holds it around all its work on the model in a block (pressed keys, the
      CC-lane filter, the engine). The message thread holds it around every change to the song,
      the held notes or the current pattern index and around every read of the engine's lists.
    - Message-thread holds are short: parse, build and allocate outside it, swap inside it.
    - Nobody calls into the host's parameter notifications while holding it: the framework holds
      each parameter's listener lock while calling listeners, and our listener takes this lock,
      so the two orders would deadlock. A current-pattern change made under the lock is therefore
      only noted, and pushed to the parameters when the outermost holder releases it
      (see AppSettings::ModelLock).

    It is recursive, and it knows whether the calling thread holds it. The model's operations
    that change the live song, the held notes or the current pattern check in debug builds that
    their caller holds it (expectHeld); copies of the model built away from it (a SongCopy, an
    export's own engine, a pattern not yet in the song) are not the live model and go unchecked.
*/
class EngineLock
{
public:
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
            failUnlockedChange (change);
       #else
        juce::ignoreUnused (change);
       #endif
    }

    using ScopedLockType = juce::GenericScopedLock<EngineLock>;

private:
   #if JUCE_DEBUG
    [[noreturn]] static void failUnlockedChange (const char* change) noexcept;
   #endif

    juce::CriticalSection lock;
    mutable std::atomic<juce::Thread::ThreadID> owner { nullptr };
    mutable int depth = 0;
};
