// Tick processing: the current pattern, chains and triggers.

#include "ArpEngine.h"
#include "AppSettings.h"

Pattern* ArpEngine::getCurrentPattern() const
{
    // Song::getPattern falls back to the first pattern, so a stale index still yields a pattern.
    return getSong().getPattern (currentPatternIndex);
}

int ArpEngine::getCurrentPatternIndex() const
{
    // Reads back the index of the pattern actually used, so a stale index 5 with two patterns
    // gives 0.
    return getSong().patterns.indexOf (getCurrentPattern());
}

void ArpEngine::setCurrentPatternIndex (int index, bool notify)
{
    // A negative or unchanged index changes nothing and skips the pattern-change call; too large
    // an index is stored as is.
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

void ArpEngine::processTick (int, int, int, EventList&)
{
}
