#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

/** A recursive lock that knows whether the calling thread holds it, so that debug builds can
    stop at the first use of the live model made without the lock it needs.

    The thread rule. Two of these guard the live model:
    - The engine lock (ArpEngine::engineLock) is the one lock the audio thread takes: it holds it
      around its work on the model in a block, and reads the song under it. The audio thread
      changes only the engine's own lists (held notes, the record of played messages, saved
      chords), the current pattern index and the song's tempo and hold mode.
    - The song lock (AppSettings::songLock) keeps the song's writers apart. The song, its patterns,
      rows and triggers are changed only away from the audio thread: by the editor, the tables and
      the host's state calls, on whatever thread the host makes them. The audio thread never
      takes it.

    Who holds what:
    - A read of the live song away from the audio thread holds the song lock
      (AppSettings::SongLock), and lets nothing it read outlive the hold: no Pattern*, PatternRow*,
      Trigger* or count is kept for a later call, since a restore or an edit may replace them as
      soon as the lock is free. A pass that grows with the song (a copy for the state save, a
      document) holds the song lock, never the engine lock instead.
    - A change of the live song holds both, the song lock first (AppSettings::SongEdit), and holds
      the engine lock only for the change itself: a swap, a cell write, one insertion or removal
      of a pointer. What a change needs is read and built before, under the song lock alone, and
      what it replaces is let go of after. The song's values that the audio thread never reads
      (the editor's size stored with it) are changed under the song lock alone.
    - The engine's own lists are copied under the engine lock alone (AppSettings::ModelLock), a
      bounded copy, apart from any read of the song.
    - Host parameters may arrive on the audio thread, and they write a pattern's settings and the
      song's shared values (Pattern::setNotePriority and its kin). Those values are atomics that
      such a setter changes under the engine lock alone; readers holding the song lock read them
      without a race.
    - Nobody calls into the host's parameter notifications while holding either lock: the
      framework holds each parameter's listener lock while calling listeners, and our listener
      takes the engine lock, so the two orders would deadlock. A current-pattern change made under
      a lock is therefore only noted, and pushed to the parameters once the thread that made it
      holds neither (see AppSettings::ModelLock and AppSettings::SongLock).

    How the code keeps it: the song's patterns and triggers, a pattern's values and rows, a row's
    values and cells and a trigger's values are reached only through their classes' functions,
    and in debug builds each of those checks the calling thread first, through a check named for
    the locks it expects:
    - expectSongOrEngineLock: a read (AppSettings, Song, Pattern, Trigger, NoteColumn);
    - AppSettings::expectSongLock: a pass that grows with the song (SongCopy::take,
      Song::createXml); Song's own expectSongLock guards its undo history;
    - expectSongAndEngineLocks: a change (AppSettings, Song, Pattern, Trigger, NoteColumn);
    - expectEngineLock: a setting that host parameters write (Pattern), the held notes and the
      current pattern (ArpEngine).
    A failed check stops the program at once, printing "Zelk: <call> <what it did> without holding
    the <lock>"; AppSettings::SongLock taken under the engine lock stops it too. Release builds
    check nothing, and a check takes no lock and allocates nothing, so the audio thread may pass
    through them.

    Copies of the model built away from it (a SongCopy, an export's own engine, a pattern not yet
    in the song's list) are not the live model and go unchecked. */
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
