/*
 * Holds one trigger: its note, its pattern as id text plus a list position, and its held notes.
 * Most setters expect the song and engine locks and most getters one of them, checked only in
 * debug builds and only for triggers in the live song. The position follows the song's pattern
 * list through followListChange, followSwap and followCopyOfPatterns, and is set together with the
 * id by setPatternByIndex and selectPatternOfList.
 */
#include "core/model/Trigger.h"
#include "core/plugin/AppSettings.h"

// Each check looks at the song's list only when a lock is missing, which is only right for a
// trigger outside it: the list is read without a lock there, so no thread may be changing it.
void Trigger::expectSongOrEngineLock (const char* reader) const noexcept
{
   #if JUCE_DEBUG
    const auto& settings = *song->settings;

    if (! settings.mayReadSong() && isInLiveSong())
        settings.expectSongOrEngineLock (reader);
   #else
    juce::ignoreUnused (reader);
   #endif
}

void Trigger::expectSongAndEngineLocks (const char* change) const noexcept
{
   #if JUCE_DEBUG
    const auto& settings = *song->settings;

    if (! settings.mayChangeSong() && isInLiveSong())
        settings.expectSongAndEngineLocks (change);
   #else
    juce::ignoreUnused (change);
   #endif
}

bool Trigger::isInLiveSong() const noexcept
{
    // A trigger still in a read document's content, not yet in the list, or one in a song copy, is
    // not live, so its checks pass without locks.
    return song->isLive() && song->triggers.contains (this);
}

void Trigger::copyValuesFrom (const Trigger& source)
{
    source.expectSongOrEngineLock ("Trigger::copyValuesFrom");
    expectSongAndEngineLocks ("Trigger::copyValuesFrom");

    note = source.note;
    patternId = source.patternId;
    // The position is relative to the source's list; SongCopy rebases it after this call.
    patternIndex = source.patternIndex;
    heldNotes.clearQuick();
    heldNotes.addArray (source.heldNotes);
}

bool Trigger::isEmpty() const
{
    expectSongOrEngineLock ("Trigger::isEmpty");
    return note == noNote && patternId.isEmpty() && ! hasHeldNotes();
}

int Trigger::getIndex() const
{
    return song->getTriggers().indexOf (this);
}

int Trigger::getNote() const noexcept
{
    expectSongOrEngineLock ("Trigger::getNote");
    return note;
}

bool Trigger::setNote (int n)
{
    expectSongAndEngineLocks ("Trigger::setNote");

    if (n < noNote || n > 127)
        return false;

    // Notes from 0 up must be unique among all triggers, this one included, so setting a trigger's
    // own note again returns false; values below 0 skip the check.
    if (n >= 0)
        for (auto* trigger : song->getTriggers())
            if (trigger->note == n)
                return false;

    note = n;
    return true;
}

bool Trigger::setPatternByIndex (int index)
{
    expectSongAndEngineLocks ("Trigger::setPatternByIndex");

    const auto& patterns = song->getPatterns();

    if (! juce::isPositiveAndBelow (index, patterns.size()))
        return false;

    // Both are stored: the id is what a document keeps, the position is what getPatternIndex
    // reports.
    patternId = patterns.getUnchecked (index)->getId();
    patternIndex = index;
    return true;
}

void Trigger::clearPattern()
{
    expectSongAndEngineLocks ("Trigger::clearPattern");

    patternId = {};
    patternIndex = -1;
}

juce::String Trigger::getPatternId() const
{
    expectSongOrEngineLock ("Trigger::getPatternId");
    return patternId;
}

bool Trigger::hasPattern() const
{
    expectSongOrEngineLock ("Trigger::hasPattern");
    return patternId.isNotEmpty();
}

int Trigger::getPatternIndex() const noexcept
{
    expectSongOrEngineLock ("Trigger::getPatternIndex");

    if (patternId.isEmpty())
        return -1;

    // A trigger with an id but position -1 reports the first pattern, 0.
    return juce::jmax (0, patternIndex);
}

void Trigger::selectPatternOfList (int index, const Pattern& pattern)
{
    expectSongAndEngineLocks ("Trigger::selectPatternOfList");
    patternIndex = index;
    patternId = pattern.getId();
}

void Trigger::followListChange (int index, bool removed) noexcept
{
    expectSongAndEngineLocks ("Trigger::followListChange");

    // Positions before the changed index are untouched. With an insert at 3, position 5 becomes 6;
    // a removal at 3 turns 5 into 4 and clears a trigger on 3.
    if (patternIndex < index)
        return;

    if (! removed)
        ++patternIndex;
    else if (patternIndex == index)
        clearPattern();   // the removed pattern still holds the id text, so nothing is freed
    else
        --patternIndex;
}

void Trigger::followSwap (int first, int second) noexcept
{
    expectSongAndEngineLocks ("Trigger::followSwap");

    // Only the two swapped positions move; every other position stays.
    if (patternIndex == first)
        patternIndex = second;
    else if (patternIndex == second)
        patternIndex = first;
}

void Trigger::followCopyOfPatterns (int first, int count) noexcept
{
    expectSongAndEngineLocks ("Trigger::followCopyOfPatterns");
    // For a copy starting at 4 with 3 patterns, position 5 becomes 1 and positions 2 or 8 become
    // -1; the id text is kept.
    patternIndex = juce::isPositiveAndBelow (patternIndex - first, count) ? patternIndex - first : -1;
}

void Trigger::setHeldNotes (const juce::Array<int>& notes)
{
    expectSongAndEngineLocks ("Trigger::setHeldNotes");

    // Reuses the room made when the trigger was, so a paste under the engine lock allocates
    // nothing.
    if (&notes != &heldNotes)
    {
        // This is skipped for its own list, which clearing first would empty.
        heldNotes.clearQuick();
        heldNotes.addArray (notes);
    }
}

const juce::Array<int>& Trigger::getHeldNotes() const noexcept
{
    expectSongOrEngineLock ("Trigger::getHeldNotes");
    return heldNotes;
}

bool Trigger::hasHeldNotes() const
{
    expectSongOrEngineLock ("Trigger::hasHeldNotes");

    // Entries below 0 do not count as held notes.
    for (auto held : heldNotes)
        if (held >= 0)
            return true;

    return false;
}

void Trigger::clearHeldNotes()
{
    expectSongAndEngineLocks ("Trigger::clearHeldNotes");

    // Emptied, not freed: a later paste under the engine lock fills the room made when the
    // trigger was.
    heldNotes.clearQuick();
}

bool Trigger::canTransposeHeldNotes (int delta) const
{
    expectSongOrEngineLock ("Trigger::canTransposeHeldNotes");

    if (! hasHeldNotes())
        return false;

    for (auto held : heldNotes)
        if (held >= 0 && ! juce::isPositiveAndNotGreaterThan ((juce::int64) held + delta, (juce::int64) 127))
            return false;

    return true;
}

void Trigger::transposeHeldNotes (int delta)
{
    expectSongAndEngineLocks ("Trigger::transposeHeldNotes");

    // The change is all or nothing: if any note would leave 0..127, or none is held, nothing
    // changes.
    if (! canTransposeHeldNotes (delta))
        return;

    for (auto& held : heldNotes)
        if (held >= 0)
            held += delta;
}
