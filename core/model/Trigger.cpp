#include "core/model/Trigger.h"
#include "core/model/Song.h"
#include "core/plugin/AppSettings.h"

void Trigger::expectLockedChange (const char* change) const noexcept
{
   #if JUCE_DEBUG
    const auto& settings = *song->settings;

    if (! (settings.songLock.isHeldByCurrentThread() && settings.engine.engineLock.isHeldByCurrentThread())
        && song->isLive() && song->triggers.contains (this))
        settings.expectSongChange (change);
   #else
    juce::ignoreUnused (change);
   #endif
}

void Trigger::copyValuesFrom (const Trigger& source)
{
    expectLockedChange ("Trigger::copyValuesFrom");

    note = source.note;
    patternId = source.patternId;
    patternIndex = source.patternIndex;
    heldNotes.clearQuick();
    heldNotes.addArray (source.heldNotes);
}

bool Trigger::isEmpty() const
{
    return note == noNote && patternId.isEmpty() && ! hasHeldNotes();
}

int Trigger::getIndex() const
{
    return song->triggers.indexOf (this);
}

bool Trigger::setNote (int n)
{
    expectLockedChange ("Trigger::setNote");

    if (n < noNote || n > 127)
        return false;

    if (n >= 0)
        for (auto* trigger : song->triggers)
            if (trigger->note == n)
                return false;

    note = n;
    return true;
}

bool Trigger::setPatternByIndex (int index)
{
    expectLockedChange ("Trigger::setPatternByIndex");

    if (! juce::isPositiveAndBelow (index, song->patterns.size()))
        return false;

    patternId = song->patterns.getUnchecked (index)->id;
    patternIndex = index;
    return true;
}

void Trigger::clearPattern()
{
    expectLockedChange ("Trigger::clearPattern");

    patternId = {};
    patternIndex = -1;
}

juce::String Trigger::getPatternId() const
{
    return patternId;
}

bool Trigger::hasPattern() const
{
    return patternId.isNotEmpty();
}

int Trigger::getPatternIndex() const noexcept
{
    if (patternId.isEmpty())
        return -1;

    return juce::jmax (0, patternIndex);
}

void Trigger::followListChange (int index, bool removed) noexcept
{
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
    if (patternIndex == first)
        patternIndex = second;
    else if (patternIndex == second)
        patternIndex = first;
}

void Trigger::setHeldNotes (const juce::Array<int>& notes)
{
    expectLockedChange ("Trigger::setHeldNotes");

    // Reuses the room made when the trigger was, so a paste under the engine lock allocates
    // nothing.
    if (&notes != &heldNotes)
    {
        heldNotes.clearQuick();
        heldNotes.addArray (notes);
    }
}

juce::Array<int> Trigger::getHeldNotes() const
{
    return heldNotes;
}

bool Trigger::hasHeldNotes() const
{
    for (auto held : heldNotes)
        if (held >= 0)
            return true;

    return false;
}

void Trigger::clearHeldNotes()
{
    expectLockedChange ("Trigger::clearHeldNotes");

    // Emptied, not freed: a later paste under the engine lock fills the room made when the
    // trigger was.
    heldNotes.clearQuick();
}

bool Trigger::canTransposeHeldNotes (int delta) const
{
    if (! hasHeldNotes())
        return false;

    for (auto held : heldNotes)
        if (held >= 0 && ! juce::isPositiveAndNotGreaterThan ((juce::int64) held + delta, (juce::int64) 127))
            return false;

    return true;
}

void Trigger::transposeHeldNotes (int delta)
{
    expectLockedChange ("Trigger::transposeHeldNotes");

    if (! canTransposeHeldNotes (delta))
        return;

    for (auto& held : heldNotes)
        if (held >= 0)
            held += delta;
}
