// Tick processing: the current pattern, chains and triggers. A tick runs on the audio thread
// (on the message thread for an export's engine), so nothing here allocates: the snapshots of
// the held notes go into reserved lists and trigger chords are read where they stand.

#include "core/engine/ArpEngine.h"
#include "core/plugin/AppSettings.h"
#include <algorithm>

namespace
{
    // The rows that play: the model keeps steps within 1..16, and whatever a pattern claims, a
    // local step never reaches past its rows.
    int getPlayedSteps (const Pattern& pattern) noexcept
    {
        return juce::jlimit (1, Pattern::numRows, pattern.getSteps());
    }

    int getFirstDataByte (const juce::MidiMessage& message) noexcept
    {
        return message.getRawDataSize() > 1 ? message.getRawData()[1] : -1;
    }

    bool isMidiNote (int note) noexcept
    {
        return juce::isPositiveAndBelow (note, 128);
    }

    // Whether the held-note list holds exactly these note numbers, empty entries included.
    bool holdsNotes (const std::vector<ArpHeldNote>& entries, const std::vector<int>& notes) noexcept
    {
        return std::equal (entries.begin(), entries.end(), notes.begin(), notes.end(),
                           [] (const ArpHeldNote& entry, int note) { return entry.note == note; });
    }
}

Pattern* ArpEngine::getCurrentPattern() const
{
    return getSong().getPattern (currentPatternIndex);
}

int ArpEngine::getCurrentPatternIndex() const
{
    // The pattern getCurrentPattern gives: the first for an index outside the list.
    const auto index = currentPatternIndex.load();
    const auto& song = getSong();
    const auto count = song.getNumPatterns();
    return juce::isPositiveAndBelow (index, count) ? index : (count == 0 ? -1 : 0);
}

void ArpEngine::setCurrentPatternIndex (int index, bool notify)
{
    expectEngineLock ("ArpEngine::setCurrentPatternIndex");

    if (index < 0 || index == currentPatternIndex)
        return;

    currentPatternIndex = index;

    // An offline engine's pattern is not the live one: the host's parameters stay as they are.
    if (! live)
        return;

    appSettings->patternChanged();

    if (notify)
    {
        appSettings->uiSync.raiseAllChangeFlags();
        appSettings->uiSync.raise (UiSync::currentPatternChanged);
    }
}

//==============================================================================
void ArpEngine::processTick (int step, int hundredth, int sampleOffset, EventList& events)
{
    if (getCurrentPattern() == nullptr)
        return;

    if ((step == 0 && hundredth == 0) || step < 0)
    {
        recordedMessages.clear();
        selectChainStart();
    }

    heldNotesVersionAtTickStart = heldNotesVersion;
    lastProcessedStep = step;

    if (hundredth == 0 && ! appSettings->midiCaptureActive)
        applyPatternTriggers (step);

    auto localStep = step + stepOffset;

    // The pattern moves on where a step starts. Steps cut to the playing row or below it while
    // that row plays let it play its step out, and the next step starts the next pattern at its
    // row 0: moving on at once would start it mid-step, where its first row does not start.
    if (hundredth == 0 && localStep >= getPlayedSteps (*getCurrentPattern()))
    {
        stepOffset = -step;
        localStep = 0;
        advanceToNextPatternInChain();
    }

    // A wait longer than one step: input quantised to it is only let go of.
    if (localStep < 0)
    {
        if (hundredth == 0)
            pruneQuantisedNotes (step);

        return;
    }

    const auto& pattern = *getCurrentPattern();
    const auto* row = findPlayedRow (pattern, localStep);
    const auto rowStartsNow = row != nullptr && hundredth == row->getEffectiveStartOffset (localStep);

    // The player's input takes effect where the row starts, just before its notes are made.
    if (rowStartsNow)
    {
        if (live)
            appSettings->uiSync.postStepStart (localStep, sampleOffset);

        followNotePriority();

        // The only place in a tick where the held notes change.
        fillHeldNoteNumbers (heldNotesAtTickStart, false);
        applyQuantisedInput (step);
        pruneQuantisedNotes (step);
    }

    generateNotes (localStep, step, hundredth, rowStartsNow, sampleOffset, events);
    updateLastPressedNotes();
}

juce::int64 ArpEngine::getNextTickToProcess (juce::int64 tick)
{
    // Only these ticks can change anything, so the clock passes over the others: those up to
    // step 0 (each restarts the chain), a step's first tick (triggers, the chain's next pattern,
    // the pruning of a long wait; subclasses see the first tick of every step), a tick after the
    // held notes changed (saved set 0 follows them), a row's start, and the ticks at which
    // scheduled messages fall due.
    const auto step = tick / 100;

    if (tick <= 0 || tick % 100 == 0 || step != lastProcessedStep || heldNotesVersion != lastPressedVersion)
        return tick;

    const auto* pattern = getCurrentPattern();

    if (pattern == nullptr)
        return tick;

    const auto localStep = step + stepOffset;

    if (localStep < 0)
        return tick;

    auto next = (step + 1) * 100;

    if (const auto* row = findPlayedRow (*pattern, (int) localStep))
    {
        const auto rowStart = step * 100 + row->getEffectiveStartOffset ((int) localStep);

        if (rowStart >= tick)
            next = std::min (next, rowStart);
    }

    return std::min ({ next, scheduledMessages.getNextNoteOffTick (tick), scheduledMessages.getNextNoteOnTick (tick) });
}

const PatternRow* ArpEngine::findPlayedRow (const Pattern& pattern, int localStep) noexcept
{
    // A row at or past the end plays no more: the steps were cut below it while it played.
    return localStep < getPlayedSteps (pattern) ? pattern.getRow (localStep) : nullptr;
}

void ArpEngine::applyQuantisedInput (int step)
{
    // Holding and releasing notes leaves the quantised list as it is, so it can be walked here.
    for (const auto& entry : quantisedNotes)
        if (entry.step == step)
            applyQuantisedEntry (entry);
}

void ArpEngine::applyWaitingInput()
{
    for (const auto& entry : quantisedNotes)
        applyQuantisedEntry (entry);
}

void ArpEngine::applyQuantisedEntry (const QuantisedNote& entry)
{
    const auto& message = entry.message.message;

    if (MidiMessageEx::isNoteOn (message))
        applyToChord (getFirstDataByte (message), true);
    else if (MidiMessageEx::isRelease (message))
        applyToChord (getFirstDataByte (message), false);
}

void ArpEngine::applyToChord (int key, bool isNoteOn)
{
    const auto* trigger = getSong().findTriggerByNote (key);

    if (trigger == nullptr)
    {
        applyToChordNote (key, isNoteOn);
        return;
    }

    const auto& chord = trigger->getHeldNotes();

    for (const auto note : chord)
        applyToChordNote (note, isNoteOn);

    // A key that became a trigger key while it was down (a capture into the Key column takes a
    // held key) is still held as a note of its own: letting go of the key lets go of it too.
    if (! isNoteOn && ! chord.contains (key) && containsHeldNote (key))
        applyToChordNote (key, false);
}

void ArpEngine::applyToChordNote (int note, bool isNoteOn)
{
    // Chords may carry entries that mark no note.
    if (! isMidiNote (note))
        return;

    if (isNoteOn)
    {
        holdNote (note, nextNoteSlot);
        return;
    }

    // A note that is still pressed as a key of its own, or by another trigger key, stays held.
    if (! isNoteStillDown (note) && ! isNoteHeldByTrigger (note))
        releaseHeldNote (note);
}

void ArpEngine::updateLastPressedNotes()
{
    // Set 0 takes a chord only once the list stands still for a whole tick. This runs on every
    // tick, so the list is compared only after something may have changed it.
    if (heldNotesVersion == lastPressedVersion)
        return;

    if (heldNotesVersion != heldNotesVersionAtTickStart && ! holdsNotes (heldNotes, heldNotesAtTickStart))
        return;

    lastPressedVersion = heldNotesVersion;
    auto& lastPressed = savedHeldNotes[0];

    if (! heldNotes.empty() && ! holdsNotes (heldNotes, lastPressed))
        fillHeldNoteNumbers (lastPressed, false);
}

//==============================================================================
void ArpEngine::applyPatternTriggers (int step)
{
    auto& song = getSong();

    for (const auto* entry : getQuantisedNoteOnsForStep (step))
    {
        // A pedal down, while the pedal runs the arpeggiator, counts as note 64.
        const auto* trigger = song.findTriggerByNote (getFirstDataByte (entry->message.message));

        if (trigger == nullptr || ! trigger->hasPattern())
            continue;

        setCurrentPatternIndex (trigger->getPatternIndex(), true);
        return;
    }
}

bool ArpEngine::isNoteHeldByTrigger (int note) const
{
    const auto& song = getSong();

    // One pass for the keys still down, not a search for each entry.
    const auto keysDown = getNotesStillDown();

    for (const auto* entry : getQuantisedNoteOns())
    {
        const auto key = getFirstDataByte (entry->message.message);

        if (key == note || ! isMidiNote (key) || ! keysDown[(size_t) key])
            continue;

        const auto* trigger = song.findTriggerByNote (key);

        if (trigger != nullptr && trigger->getHeldNotes().contains (note))
            return true;
    }

    return false;
}

//==============================================================================
void ArpEngine::changeToPattern (int index)
{
    if (index < 0 || index == getCurrentPatternIndex())
        return;

    setCurrentPatternIndex (index, true);

    if (live)
        appSettings->uiSync.raiseAllChangeFlags();
}

void ArpEngine::selectChainStart()
{
    changeToPattern (getSong().getChainStart (getCurrentPatternIndex()));
}

void ArpEngine::advanceToNextPatternInChain()
{
    changeToPattern (getSong().getNextPatternInChain (getCurrentPatternIndex()));
}

int ArpEngine::findPreviousPattern (bool chainAware) const
{
    const auto current = getCurrentPatternIndex();

    if (current < 0)
        return -1;

    return chainAware ? getSong().getPreviousPatternInChain (current) : current - 1;
}

int ArpEngine::findNextPattern (bool chainAware) const
{
    const auto current = getCurrentPatternIndex();

    if (current < 0)
        return -1;

    const auto& song = getSong();
    const auto target = chainAware ? song.getNextPatternInChain (current)
                                   : (current + 1 < song.getNumPatterns() ? current + 1 : 0);

    return target == current ? -1 : target;
}

bool ArpEngine::selectPreviousPattern (bool chainAware)
{
    return selectPattern (findPreviousPattern (chainAware));
}

bool ArpEngine::selectNextPattern (bool chainAware)
{
    return selectPattern (findNextPattern (chainAware));
}

bool ArpEngine::selectPattern (int index)
{
    if (index < 0)
        return false;

    setCurrentPatternIndex (index, true);
    return true;
}

void ArpEngine::moveCurrentPatternUp()
{
    moveCurrentPatternBy (-1);
}

void ArpEngine::moveCurrentPatternDown()
{
    moveCurrentPatternBy (1);
}

void ArpEngine::moveCurrentPatternBy (int offset)
{
    expectEngineLock ("ArpEngine::moveCurrentPatternBy");

    const auto current = getCurrentPatternIndex();
    const auto target = current + offset;
    auto& song = getSong();

    if (current < 0 || ! juce::isPositiveAndBelow (target, song.getNumPatterns()))
        return;

    song.swapPatterns (current, target);
    setCurrentPatternIndex (target, true);
}
