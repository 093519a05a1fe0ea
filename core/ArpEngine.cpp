/*
 * Builds the arpeggiator engine and its pattern-selection calls, which go through the owning
 * settings' song. The constructor reserves every held-note list up front. Setting the pattern
 * index tells the settings, and only a live engine asked to notify raises the UI flags. The block
 * entry and the step hooks here do nothing.
 */
#include "ArpEngine.h"
#include "AppSettings.h"

ArpEngine::ArpEngine (AppSettings& owner, bool offline)
    : appSettings (&owner), live (! offline)
{
    heldNotes.reserve (heldNoteCapacity);
    heldNoteSnapshot.reserve (heldNoteCapacity);
    savedSetCopy.reserve (heldNoteCapacity);

    for (auto& set : savedHeldNotes)
        set.reserve (heldNoteCapacity);
}

ArpEngine::~ArpEngine() = default;

void ArpEngine::processBlock (const juce::Optional<juce::AudioPlayHead::PositionInfo>&, int, int, EventList&)
{
}

Song& ArpEngine::getSong() const
{
    return appSettings->song;
}

Pattern* ArpEngine::getCurrentPattern() const
{
    return getSong().getPattern (currentPatternIndex);
}

int ArpEngine::getCurrentPatternIndex() const
{
    // Returns the position found for the pattern pointer, not the stored index, so the result is
    // -1 when indexOf does not find it.
    return getSong().patterns.indexOf (getCurrentPattern());
}

void ArpEngine::setCurrentPatternIndex (int index, bool notify)
{
    // A negative index, or the one already current, changes nothing and notifies no one.
    if (index < 0 || index == currentPatternIndex)
        return;

    currentPatternIndex = index;
    appSettings->patternChanged();

    if (notify && live)
    {
        appSettings->uiSync.raiseAllChangeFlags();
        appSettings->uiSync.raise (UiSync::currentPatternChanged);
    }
}

void ArpEngine::beforeQuantiseInput (EventList&) {}
void ArpEngine::afterQuantiseInput (EventList&) {}
void ArpEngine::processTick (int, int, int, EventList&) {}
