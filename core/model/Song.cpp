#include "core/model/Song.h"
#include "core/plugin/AppSettings.h"

Song::Song (AppSettings& owner) : settings (&owner)
{
    // Nothing else can see the song yet, so no lock.
    Content fresh;
    addResetContent (fresh);
    swapContent (fresh);
    assignNewId();
}

bool Song::isLive() const noexcept
{
    return this == &settings->song;
}

void Song::expectLockedChange (const char* change) const noexcept
{
   #if JUCE_DEBUG
    if (isLive())
        settings->engine.engineLock.expectHeld (change);
   #else
    juce::ignoreUnused (change);
   #endif
}

void Song::assignNewId()
{
    id = juce::Uuid().toDashedString();
}

void Song::addResetContent (Content& content)
{
    auto* pattern = content.patterns.add (new Pattern (*this));
    pattern->reset (true);
    content.triggers.add (new Trigger (*this));
}

void Song::swapContent (Content& content) noexcept
{
    patterns.swapWith (content.patterns);
    triggers.swapWith (content.triggers);
}

void Song::selectFirstPattern()
{
    settings->engine.setCurrentPatternIndex (0, true);

    // The new pattern 0 replaces whatever was current, also when the index stays 0.
    settings->announcePatternChange();
}

void Song::reset()
{
    Content fresh;
    addResetContent (fresh);
    auto newId = juce::Uuid().toDashedString();

    AppSettings::ModelLock lock (*settings);
    swapContent (fresh);
    id.swapWith (newId);
    selectFirstPattern();
}   // the lock is released before the old content, now in fresh, is destroyed

//==============================================================================
Pattern* Song::getPattern (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, patterns.size()) ? patterns.getUnchecked (index)
                                                             : patterns.getFirst();
}

Pattern* Song::findPatternById (const juce::String& patternId) const noexcept
{
    const auto index = indexOfPatternWithId (patternId);
    return index >= 0 ? patterns.getUnchecked (index) : patterns.getFirst();
}

int Song::indexOfPatternWithId (const juce::String& patternId) const noexcept
{
    for (int i = 0; i < patterns.size(); ++i)
        if (patterns.getUnchecked (i)->id == patternId)
            return i;

    for (int i = 0; i < patterns.size(); ++i)
        if (patterns.getUnchecked (i)->id.equalsIgnoreCase (patternId))
            return i;

    return -1;
}

int Song::getPreviousPatternIndex (const juce::String& patternId) const noexcept
{
    if (patternId.isEmpty())
        return -1;

    return juce::jmax (-1, patterns.indexOf (findPatternById (patternId)) - 1);
}

int Song::getNextPatternIndex (const juce::String& patternId) const noexcept
{
    if (patternId.isEmpty())
        return -1;

    const auto index = patterns.indexOf (findPatternById (patternId));
    return index >= 0 && index + 1 < patterns.size() ? index + 1 : -1;
}

std::unique_ptr<Pattern> Song::setPattern (int index, std::unique_ptr<Pattern> pattern)
{
    expectLockedChange ("Song::setPattern");

    if (! juce::isPositiveAndBelow (index, patterns.size()))
    {
        patterns.add (std::move (pattern));
        return {};
    }

    auto* old = patterns.getUnchecked (index);

    if (old == pattern.get())
    {
        pattern.release();
        return {};
    }

    patterns.set (index, pattern.release(), false);
    return std::unique_ptr<Pattern> (old);
}

std::unique_ptr<Pattern> Song::removePattern (int index)
{
    expectLockedChange ("Song::removePattern");

    if (! juce::isPositiveAndBelow (index, patterns.size()))
        return {};

    const auto& removedId = patterns.getUnchecked (index)->id;

    for (auto* trigger : triggers)
        if (trigger->patternId.equalsIgnoreCase (removedId))
            trigger->clearPattern();

    std::unique_ptr<Pattern> removed (patterns.removeAndReturn (index));
    unchainFirstPattern();
    return removed;
}

//==============================================================================
void Song::removeTriggerAt (int index)
{
    expectLockedChange ("Song::removeTriggerAt");

    if (juce::isPositiveAndBelow (index, triggers.size()))
        triggers.remove (index);
}

Trigger* Song::findTriggerByNote (int note) const noexcept
{
    for (auto* trigger : triggers)
        if (trigger->note == note)
            return trigger;

    return nullptr;
}

//==============================================================================
void Song::unchainFirstPattern() noexcept
{
    expectLockedChange ("Song::unchainFirstPattern");

    if (auto* first = patterns.getFirst())
        first->chainAfterPreviousPattern = false;
}

int Song::getChainStart (int index) const noexcept
{
    if (! juce::isPositiveAndBelow (index, patterns.size()))
        return index;

    for (int i = index; i >= 0; --i)
        if (! patterns.getUnchecked (i)->chainAfterPreviousPattern)
            return i;

    return index;
}

int Song::getChainEnd (int index) const noexcept
{
    if (! juce::isPositiveAndBelow (index, patterns.size()))
        return index;

    // Every pattern between the chain's start and the index is chained, so the walk to the
    // end can start at the index.
    auto end = index;

    while (end + 1 < patterns.size() && patterns.getUnchecked (end + 1)->chainAfterPreviousPattern)
        ++end;

    return end;
}

int Song::getNextPatternInChain (int index) const noexcept
{
    return index < getChainEnd (index) ? index + 1 : getChainStart (index);
}

int Song::getPreviousPatternInChain (int index) const noexcept
{
    return index - 1 >= getChainStart (index) ? index - 1 : getChainEnd (index);
}

juce::Array<Pattern*> Song::getChainPatterns (int index, bool includeStart) const
{
    juce::Array<Pattern*> chain;

    if (! juce::isPositiveAndBelow (index, patterns.size()))
        return chain;

    const auto end = getChainEnd (index);

    for (int i = includeStart ? index : index + 1; i <= end; ++i)
        chain.add (patterns.getUnchecked (i));

    return chain;
}

int Song::getChainSteps (int index) const noexcept
{
    if (! juce::isPositiveAndBelow (index, patterns.size()))
        return 0;

    const auto end = getChainEnd (index);
    auto total = 0;

    for (int i = index; i <= end; ++i)
        total += patterns.getUnchecked (i)->steps;

    return total;
}

//==============================================================================
void Song::setHoldMode (bool on)
{
    expectLockedChange ("Song::setHoldMode");

    holdMode = on;

    // The held notes are the live engine's: a copy of the song has none.
    if (! isLive())
        return;

    if (on)
        settings->engine.latchHeldNotes();
    else
        settings->engine.unlatchHeldNotes (true);
}

void Song::syncGlobalPatternSettings (bool on)
{
    expectLockedChange ("Song::syncGlobalPatternSettings");

    if (on)
    {
        const auto& current = *settings->engine.getCurrentPattern();
        globalNotePriority = current.getNotePriority();

        if (globalNotePriority == 3)
            globalMoveLeft = true;

        globalNoteNotFound = current.getNoteNotFound();
        globalGateAdjust = current.getGateAdjust();
        globalShuffle = current.getShuffle();
    }
    else
    {
        for (auto* pattern : patterns)
        {
            pattern->setNotePriority (globalNotePriority);
            pattern->setNoteNotFound (globalNoteNotFound);
            pattern->setGateAdjust (globalGateAdjust);
            pattern->setShuffle (globalShuffle);
        }
    }

    globalPatternSettings = on;
    settings->patternChanged();
}

//==============================================================================
void Song::copyValuesFrom (const Song& source)
{
    id = source.id;
    name = source.name;
    bpm = source.bpm.load();
    speed = source.speed;
    holdMode = source.holdMode.load();
    globalPatternSettings = source.globalPatternSettings;
    globalMoveLeft = source.globalMoveLeft;
    globalNotePriority = source.globalNotePriority;
    globalNoteNotFound = source.globalNoteNotFound;
    globalGateAdjust = source.globalGateAdjust;
    globalShuffle = source.globalShuffle;
    windowWidth = source.windowWidth;
    windowHeight = source.windowHeight;
    offlineDelaySteps = source.offlineDelaySteps;
    startPos = source.startPos;
}

//==============================================================================
// The history is one linear list of every recorded state. While redoPending is set the
// current pattern equals the snapshot at undoIndex (an undo or redo restored it); otherwise
// undoIndex is the snapshot taken before the latest edit.

void Song::pushUndoSnapshot (bool setIndex)
{
    expectLockedChange ("Song::pushUndoSnapshot");

    // The history records the live engine's current pattern; a copy of the song has none.
    if (! undoEnabled || ! isLive())
        return;

    auto snapshot = std::make_unique<Pattern> (*settings->engine.getCurrentPattern());

    if (undoHistory.size() >= maxUndoSnapshots)
    {
        undoHistory.remove (0);
        undoIndex = juce::jmax (-1, undoIndex - 1);
    }

    undoHistory.add (std::move (snapshot));

    if (setIndex)
        undoIndex = undoHistory.size() - 1;

    redoPending = false;
}

void Song::undo()
{
    expectLockedChange ("Song::undo");

    if (! redoPending && undoIndex >= 0 && undoIndex == undoHistory.size() - 1)
        pushUndoSnapshot (false);   // the present state, for redo

    const auto target = redoPending ? undoIndex - 1 : undoIndex;

    if (! isSnapshotOfCurrentPattern (target))
        return;

    restoreSnapshot (target);
    undoIndex = target;
    redoPending = true;
}

void Song::redo()
{
    expectLockedChange ("Song::redo");

    const auto target = undoIndex + 1;

    if (! redoPending || ! isSnapshotOfCurrentPattern (target))
        return;

    restoreSnapshot (target);
    undoIndex = target;
}

bool Song::isSnapshotOfCurrentPattern (int position) const
{
    return juce::isPositiveAndBelow (position, undoHistory.size())
        && undoHistory.getUnchecked (position)->id == settings->engine.getCurrentPattern()->id;
}

void Song::restoreSnapshot (int position)
{
    auto* current = settings->engine.getCurrentPattern();
    auto restored = std::make_unique<Pattern> (*undoHistory.getUnchecked (position));

    // A copy is never chained; the restored pattern keeps the place it has now.
    restored->chainAfterPreviousPattern = current->chainAfterPreviousPattern;
    setPattern (patterns.indexOf (current), std::move (restored));

    settings->patternChanged();
    settings->uiSync.raiseAllChangeFlags();
}
