#include "core/model/Trigger.h"
#include "core/model/Song.h"

void Trigger::copyValuesFrom (const Trigger& source)
{
    note = source.note;
    patternId = source.patternId;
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
    if (! juce::isPositiveAndBelow (index, song->patterns.size()))
        return false;

    patternId = song->patterns.getUnchecked (index)->id;
    return true;
}

void Trigger::clearPattern()
{
    patternId = {};
}

juce::String Trigger::getPatternId() const
{
    return patternId;
}

bool Trigger::hasPattern() const
{
    return patternId.isNotEmpty();
}

int Trigger::getPatternIndex() const
{
    if (patternId.isEmpty())
        return -1;

    return song->patterns.indexOf (song->findPatternById (patternId));
}

void Trigger::setHeldNotes (const juce::Array<int>& notes)
{
    heldNotes = notes;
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
    heldNotes.clear();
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
    if (! canTransposeHeldNotes (delta))
        return;

    for (auto& held : heldNotes)
        if (held >= 0)
            held += delta;
}
