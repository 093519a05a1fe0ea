/*
 * Provides the clock reset and the bookkeeping of pressed keys and quantised notes that the engine
 * queries. pressedKeys is an unordered list of raw note-on messages, added one per press and
 * removed by note number. The note queries scan quantisedNotes in stored order and read that order
 * as the sequence of presses and releases of each key. The constructor reserves both lists.
 */
#include "StepProcessor.h"

namespace
{
    // Enough for every key of a keyboard held twice over; reserved so that the audio thread
    // never grows these lists in steady state.
    constexpr size_t listCapacity = 512;
}

StepProcessor::StepProcessor()
{
    quantisedNotes.reserve (listCapacity);
    pressedKeys.reserve (listCapacity);
}

void StepProcessor::processSteps (const juce::Optional<juce::AudioPlayHead::PositionInfo>&,
                                  int, int, bool, double, double, bool, EventList&)
{
}

void StepProcessor::resetClock() noexcept
{
    // Every marker returns to its sentinel, so no step or tick from before the reset counts as
    // already handled.
    blockCounter = INT_MIN;
    samplePosition = 0;
    blockStartStep = noPreviousTempo;
    blockEndStep = noPreviousTempo;
    lastTickStep = INT_MIN;
    lastTickHundredth = INT_MIN;
    previousTempo = noPreviousTempo;
}

void StepProcessor::addPressedKey (const juce::MidiMessage& noteOn)
{
    pressedKeys.push_back (noteOn);
}

int StepProcessor::removePressedKey (const juce::MidiMessage& release)
{
    const auto note = release.getRawData()[1];
    int removed = 0;

    // Walking backwards lets erase run without skipping the entry that moves into slot i; all
    // entries for the note go, so a key held twice returns 2.
    for (auto i = (int) pressedKeys.size(); --i >= 0;)
    {
        if (pressedKeys[(size_t) i].getRawData()[1] == note)
        {
            pressedKeys.erase (pressedKeys.begin() + i);
            ++removed;
        }
    }

    return removed;
}

bool StepProcessor::isNoteStillDown (int note) const noexcept
{
    bool down = false;

    for (const auto& entry : quantisedNotes)
    {
        const auto& m = entry.message.message;

        if (m.getNoteNumber() != note || ! m.isNoteOnOrOff())
            continue;

        // Any release of the note gives false at once, even when a later note-on follows; true
        // needs a note-on and no release.
        if (MidiMessageEx::isRelease (m))
            return false;

        down = true;
    }

    return down;
}

bool StepProcessor::isKeyDown (int note) const noexcept
{
    bool foundNoteOn = false;

    for (const auto& entry : quantisedNotes)
    {
        const auto& m = entry.message.message;

        if (m.getNoteNumber() != note || ! m.isNoteOnOrOff())
            continue;

        // A release only counts after a note-on: [off, on] gives true, [on, off] gives false.
        if (MidiMessageEx::isNoteOn (m))
            foundNoteOn = true;
        else if (foundNoteOn)
            return false;
    }

    return foundNoteOn;
}

bool StepProcessor::hasQuantisedRelease (int note) const noexcept
{
    for (const auto& entry : quantisedNotes)
        if (MidiMessageEx::isRelease (entry.message.message) && entry.message.message.getNoteNumber() == note)
            return true;

    return false;
}

int StepProcessor::countQuantisedNotes (bool excludeReleasedNoteOns) const noexcept
{
    auto count = (int) quantisedNotes.size();

    // Each note-on with any release of its note takes one off, and the release entries stay
    // counted: [on 60, off 60, on 64] gives 3 - 1 = 2.
    if (excludeReleasedNoteOns)
        for (const auto& entry : quantisedNotes)
            if (MidiMessageEx::isNoteOn (entry.message.message) && hasQuantisedRelease (entry.message.message.getNoteNumber()))
                --count;

    return count;
}
