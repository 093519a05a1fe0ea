/*
 * Holds a pattern's reset, its controller-number queries and its settings accessors. Each
 * effective-setting getter reads the owning song's global value while song->globalPatternSettings
 * is set, and the pattern's own field otherwise, so a write to a pattern field has no effect until
 * sharing is off. setSteps and setShuffle raise their UiSync flags only when the stored value
 * changes.
 */
#include "Pattern.h"
#include "AppSettings.h"

Pattern::Pattern (Song& owner) : song (&owner)
{
}

void Pattern::assignNewId()
{
    id = juce::Uuid().toDashedString();
}

void Pattern::reset (bool withRows)
{
    // With withRows false the existing rows and their cells stay; only the id, name and settings
    // are reset.
    assignNewId();
    name = "New Pattern";
    moveLeftWhenNoteReleased = true;
    adjustNoteLengthForOffsets = true;
    notePriority = 1;
    noteNotFound = 1;
    steps = 16;
    shuffle = 0;
    gateAdjust = 0;

    if (withRows)
    {
        // The OwnedArray deletes the old rows here, so any pointer to them is dangling afterwards.
        rows.clear();

        for (int i = 0; i < numRows; ++i)
            rows.add (new PatternRow (*this));
    }
}

std::bitset<128> Pattern::getUsedCcMask() const noexcept
{
    std::bitset<128> used;

    for (auto* row : rows)
        for (const auto& event : row->ccEvents)
            if (juce::isPositiveAndBelow (event.cc, 128))
                used.set ((size_t) event.cc);

    return used;
}

juce::Array<int> Pattern::getUsedCcNumbers() const
{
    juce::Array<int> numbers;
    juce::SortedSet<int> seen;

    for (auto* row : rows)
        for (const auto& event : row->ccEvents)
            seen.add (event.cc);

    for (auto cc : seen)
        numbers.add (cc);

    return numbers;
}

void Pattern::setSteps (int newSteps)
{
    if (newSteps == steps)
        return;

    steps = newSteps;
    song->settings->uiSync.raise (UiSync::gridChanged);
}

void Pattern::setShuffle (int newShuffle)
{
    // The shared value is written before the equality check, so it follows even when the pattern's
    // own shuffle already matches.
    if (song->globalPatternSettings)
        song->globalShuffle = newShuffle;

    if (newShuffle == shuffle)
        return;

    shuffle = newShuffle;
    song->settings->uiSync.raise (UiSync::gateColumnChanged);
    song->settings->uiSync.raise (UiSync::offsetColumnChanged);
}

bool Pattern::getMoveLeftWhenNoteReleased() const noexcept
{
    return song->globalPatternSettings ? song->globalMoveLeft : moveLeftWhenNoteReleased;
}

int Pattern::getNotePriority() const noexcept
{
    return song->globalPatternSettings ? song->globalNotePriority : notePriority;
}

int Pattern::getNoteNotFound() const noexcept
{
    return song->globalPatternSettings ? song->globalNoteNotFound : noteNotFound;
}

int Pattern::getShuffle() const noexcept
{
    return song->globalPatternSettings ? song->globalShuffle : shuffle;
}

int Pattern::getGateAdjust() const noexcept
{
    return song->globalPatternSettings ? song->globalGateAdjust : gateAdjust;
}
