#include "core/model/Song.h"
#include "core/plugin/AppSettings.h"

Song::Song (AppSettings& owner) : settings (&owner)
{
    // Nothing else can see the song yet, so no lock.
    Content fresh;
    addResetContent (fresh);
    markListed (fresh.patterns, true);
    swapContent (fresh);
    assignNewId();
}

bool Song::isLive() const noexcept
{
    return this == &settings->song;
}

void Song::expectSongOrEngineLock (const char* reader) const noexcept
{
   #if JUCE_DEBUG
    if (isLive())
        settings->expectSongOrEngineLock (reader);
   #else
    juce::ignoreUnused (reader);
   #endif
}

void Song::expectSongAndEngineLocks (const char* change) const noexcept
{
   #if JUCE_DEBUG
    if (isLive())
        settings->expectSongAndEngineLocks (change);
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

void Song::markListed (const juce::OwnedArray<Pattern>& list, bool listed) const noexcept
{
   #if JUCE_DEBUG
    for (auto* pattern : list)
        markListed (pattern, listed);
   #else
    juce::ignoreUnused (list, listed);
   #endif
}

void Song::markListed (Pattern* pattern, bool listed) const noexcept
{
   #if JUCE_DEBUG
    if (pattern != nullptr && isLive())
        pattern->listedInLiveSong.store (listed, std::memory_order_relaxed);
   #else
    juce::ignoreUnused (pattern, listed);
   #endif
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

    const AppSettings::SongLock songLock (*settings);
    markListed (fresh.patterns, true);
    const AppSettings::ModelLock lock (*settings);
    swapContent (fresh);
    id.swapWith (newId);
    selectFirstPattern();
}   // the locks are released before the old content, now in fresh, is destroyed

//==============================================================================
int Song::getNumPatterns() const noexcept
{
    expectSongOrEngineLock ("Song::getNumPatterns");
    return patterns.size();
}

const juce::OwnedArray<Pattern>& Song::getPatterns() const noexcept
{
    expectSongOrEngineLock ("Song::getPatterns");
    return patterns;
}

Pattern* Song::getPattern (int index) const noexcept
{
    expectSongOrEngineLock ("Song::getPattern");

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
    expectSongOrEngineLock ("Song::indexOfPatternWithId");

    return findPatternWithId (patterns, patternId);
}

int Song::findPatternWithId (const juce::OwnedArray<Pattern>& list, const juce::String& patternId) noexcept
{
    for (int i = 0; i < list.size(); ++i)
        if (list.getUnchecked (i)->getId() == patternId)
            return i;

    for (int i = 0; i < list.size(); ++i)
        if (list.getUnchecked (i)->getId().equalsIgnoreCase (patternId))
            return i;

    return -1;
}

int Song::getPreviousPatternIndex (const juce::String& patternId) const noexcept
{
    expectSongOrEngineLock ("Song::getPreviousPatternIndex");

    if (patternId.isEmpty())
        return -1;

    return juce::jmax (-1, patterns.indexOf (findPatternById (patternId)) - 1);
}

int Song::getNextPatternIndex (const juce::String& patternId) const noexcept
{
    expectSongOrEngineLock ("Song::getNextPatternIndex");

    if (patternId.isEmpty())
        return -1;

    const auto index = patterns.indexOf (findPatternById (patternId));
    return index >= 0 && index + 1 < patterns.size() ? index + 1 : -1;
}

std::unique_ptr<Pattern> Song::setPattern (int index, std::unique_ptr<Pattern> pattern)
{
    expectSongAndEngineLocks ("Song::setPattern");

    markListed (pattern.get(), true);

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

    markListed (old, false);
    patterns.set (index, pattern.release(), false);
    return std::unique_ptr<Pattern> (old);
}

Song::ListChange::~ListChange()
{
    // It borrows what it holds: the song owns the patterns.
    patterns.clear (false);
}

Song::ListChange Song::prepareInsertion (int index, std::unique_ptr<Pattern> pattern) const
{
    expectSongOrEngineLock ("Song::prepareInsertion");
    ListChange change (juce::jlimit (0, patterns.size(), index), false);
    change.patterns.ensureStorageAllocated (patterns.size() + 1);
    change.patterns.addArray (patterns);
    change.patterns.insert (change.index, pattern.get());
    change.inserted = std::move (pattern);
    return change;
}

Song::ListChange Song::prepareRemoval (int index) const
{
    expectSongOrEngineLock ("Song::prepareRemoval");
    ListChange change (juce::isPositiveAndBelow (index, patterns.size()) ? index : -1, true);
    change.patterns.ensureStorageAllocated (patterns.size());
    change.patterns.addArray (patterns);

    if (change.index >= 0)
        change.patterns.removeAndReturn (change.index);

    return change;
}

std::unique_ptr<Pattern> Song::applyChange (ListChange& change)
{
    expectSongAndEngineLocks ("Song::applyChange");

    if (change.index < 0)
        return {};

    std::unique_ptr<Pattern> removed (change.removes ? patterns.getUnchecked (change.index) : nullptr);
    markListed (removed.get(), false);
    markListed (change.inserted.get(), true);
    patterns.swapWith (change.patterns);
    change.inserted.release();

    for (auto* trigger : triggers)
        trigger->followListChange (change.index, change.removes);

    unchainFirstPattern();
    return removed;
}

void Song::swapPatterns (int first, int second)
{
    expectSongAndEngineLocks ("Song::swapPatterns");

    patterns.swap (first, second);

    for (auto* trigger : triggers)
        trigger->followSwap (first, second);

    unchainFirstPattern();
}

//==============================================================================
int Song::getNumTriggers() const noexcept
{
    expectSongOrEngineLock ("Song::getNumTriggers");
    return triggers.size();
}

Trigger* Song::getTrigger (int index) const noexcept
{
    expectSongOrEngineLock ("Song::getTrigger");
    return triggers[index];
}

const juce::OwnedArray<Trigger>& Song::getTriggers() const noexcept
{
    expectSongOrEngineLock ("Song::getTriggers");
    return triggers;
}

Trigger* Song::findTriggerByNote (int note) const noexcept
{
    expectSongOrEngineLock ("Song::findTriggerByNote");

    for (auto* trigger : triggers)
        if (trigger->getNote() == note)
            return trigger;

    return nullptr;
}

void Song::appendTrigger (std::unique_ptr<Trigger> trigger)
{
    expectSongAndEngineLocks ("Song::appendTrigger");
    jassert (trigger->song == this);
    triggers.add (std::move (trigger));
}

std::unique_ptr<Trigger> Song::takeTriggerAt (int index)
{
    expectSongAndEngineLocks ("Song::takeTriggerAt");
    return std::unique_ptr<Trigger> (juce::isPositiveAndBelow (index, triggers.size()) ? triggers.removeAndReturn (index)
                                                                                       : nullptr);
}

void Song::removeTriggerAt (int index)
{
    expectSongAndEngineLocks ("Song::removeTriggerAt");

    if (juce::isPositiveAndBelow (index, triggers.size()))
        triggers.remove (index);
}

void Song::moveTrigger (int from, int to) noexcept
{
    expectSongAndEngineLocks ("Song::moveTrigger");
    triggers.move (from, to);
}

//==============================================================================
void Song::unchainFirstPattern() noexcept
{
    expectSongAndEngineLocks ("Song::unchainFirstPattern");

    if (auto* first = patterns.getFirst())
        first->setChainAfterPrevious (false);
}

int Song::getChainStart (int index) const noexcept
{
    expectSongOrEngineLock ("Song::getChainStart");

    if (! juce::isPositiveAndBelow (index, patterns.size()))
        return index;

    for (int i = index; i >= 0; --i)
        if (! patterns.getUnchecked (i)->isChainedAfterPrevious())
            return i;

    return index;
}

int Song::getChainEnd (int index) const noexcept
{
    expectSongOrEngineLock ("Song::getChainEnd");

    if (! juce::isPositiveAndBelow (index, patterns.size()))
        return index;

    // Every pattern between the chain's start and the index is chained, so the walk to the
    // end can start at the index.
    auto end = index;

    while (end + 1 < patterns.size() && patterns.getUnchecked (end + 1)->isChainedAfterPrevious())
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
    expectSongOrEngineLock ("Song::getChainPatterns");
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
    expectSongOrEngineLock ("Song::getChainSteps");

    if (! juce::isPositiveAndBelow (index, patterns.size()))
        return 0;

    const auto end = getChainEnd (index);
    auto total = 0;

    for (int i = index; i <= end; ++i)
        total += patterns.getUnchecked (i)->getSteps();

    return total;
}

//==============================================================================
void Song::setHoldMode (bool on)
{
    // A host parameter, which may come on the audio thread: the engine lock alone.
    if (isLive())
        settings->engine.engineLock.expectHeld ("Song::setHoldMode");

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
    if (on)
    {
        const AppSettings::ModelLock lock (*settings);
        expectSongAndEngineLocks ("Song::syncGlobalPatternSettings");
        const auto& current = *settings->engine.getCurrentPattern();
        globalNotePriority = current.getNotePriority();

        if (globalNotePriority == 3)
            globalMoveLeft = true;

        globalNoteNotFound = current.getNoteNotFound();
        globalGateAdjust = current.getGateAdjust();
        globalShuffle = current.getShuffle();
        globalPatternSettings = true;
        settings->patternChanged();
        return;
    }

    // While the song shares them, the engine reads the shared values, not the patterns' own: so
    // every pattern takes them away from the engine lock, which is held only for the switch. A
    // host parameter may write a shared value meanwhile (on the audio thread too); the pass then
    // runs again, so that no pattern keeps a value from before it.
    for (;;)
    {
        const auto writesBefore = sharedValueWrites.load();

        for (auto* pattern : patterns)
            pattern->takeSharedSettings();

        const AppSettings::ModelLock lock (*settings);

        if (sharedValueWrites.load() == writesBefore)
        {
            expectSongAndEngineLocks ("Song::syncGlobalPatternSettings");
            globalPatternSettings = false;
            settings->patternChanged();
            return;
        }
    }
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
    globalMoveLeft = source.globalMoveLeft.load();
    globalNotePriority = source.globalNotePriority.load();
    globalNoteNotFound = source.globalNoteNotFound.load();
    globalGateAdjust = source.globalGateAdjust.load();
    globalShuffle = source.globalShuffle.load();
    windowWidth = source.windowWidth;
    windowHeight = source.windowHeight;
    offlineDelaySteps = source.offlineDelaySteps;
    startPos = source.startPos;
}

//==============================================================================
// The history is one linear list of every recorded state. While redoPending is set the pattern
// that the latest undo or redo restored equals the snapshot at undoIndex (another pattern may be
// current meanwhile); otherwise undoIndex is the snapshot taken before the latest edit. Redo
// restores the snapshot after undoIndex, so an undo leaves the state it replaces right after
// the snapshot it restores.

void Song::expectSongLock (const char* what) const noexcept
{
   #if JUCE_DEBUG
    if (isLive())
        settings->songLock.expectHeld (what);
   #else
    juce::ignoreUnused (what);
   #endif
}

void Song::prepareUndoSnapshot (const Pattern& pattern)
{
    expectSongLock ("Song::prepareUndoSnapshot");

    if (! undoEnabled || ! isLive())
        return;

    if (undoRoom == nullptr)
        undoRoom = std::make_unique<Pattern> (*this);

    undoRoom->makeRoomFor (pattern);

    undoHistory.ensureStorageAllocated (maxUndoSnapshots + 1);
}

void Song::pushUndoSnapshot (const Pattern& pattern, bool setIndex)
{
    expectSongLock ("Song::pushUndoSnapshot");

    // The history records the live song's patterns; a copy of the song has none.
    if (! undoEnabled || ! isLive())
        return;

    auto snapshot = undoRoom != nullptr ? std::move (undoRoom) : std::make_unique<Pattern> (*this);
    snapshot->copyEffectiveValuesFrom (pattern);

    if (undoHistory.size() >= maxUndoSnapshots)
    {
        undoRoom.reset (undoHistory.removeAndReturn (0));
        undoIndex = juce::jmax (-1, undoIndex - 1);
    }

    undoHistory.add (std::move (snapshot));

    if (setIndex)
        undoIndex = undoHistory.size() - 1;

    redoPending = false;
}

void Song::undo()
{
    expectSongLock ("Song::undo");

    // The pattern current when the command began: the audio thread may select another meanwhile
    // (a chain, a trigger), and the command acts on this one throughout.
    auto& current = *settings->engine.getCurrentPattern();
    auto target = redoPending ? undoIndex - 1 : undoIndex;

    if (! isSnapshotOf (current, target))
        return;

    // Made before the history changes, which may let go of the snapshot restored.
    auto restored = copyForRestore (current, target);

    // The present state goes where redo looks for it, unless it is there already (this pattern's
    // latest undo or redo left it there). Otherwise an undo tried on another pattern, or a
    // pattern switched between two undos, leaves another pattern's snapshot there, and the
    // present state would be lost.
    auto present = std::make_unique<Pattern> (current);

    if (! holdsState (target + 1, *present))
        target = insertUndoSnapshot (target, std::move (present));

    putInPlace (current, std::move (restored));
    undoIndex = target;
    redoPending = true;
}

void Song::redo()
{
    expectSongLock ("Song::redo");

    auto& current = *settings->engine.getCurrentPattern();
    const auto target = undoIndex + 1;

    if (! redoPending || ! isSnapshotOf (current, target))
        return;

    putInPlace (current, copyForRestore (current, target));
    undoIndex = target;
}

bool Song::isSnapshotOf (const Pattern& pattern, int position) const
{
    return juce::isPositiveAndBelow (position, undoHistory.size())
        && undoHistory.getUnchecked (position)->getId() == pattern.getId();
}

bool Song::holdsState (int position, const Pattern& snapshot) const
{
    // The document holds every value that a snapshot restores.
    return isSnapshotOf (snapshot, position)
        && undoHistory.getUnchecked (position)->createXml()->isEquivalentTo (snapshot.createXml().get(), false);
}

int Song::insertUndoSnapshot (int position, std::unique_ptr<Pattern> snapshot)
{
    if (undoHistory.size() >= maxUndoSnapshots)
    {
        undoRoom.reset (undoHistory.removeAndReturn (0));
        --position;
    }

    undoHistory.insert (position + 1, snapshot.release());
    return position;
}

std::unique_ptr<Pattern> Song::copyForRestore (const Pattern& current, int position) const
{
    auto restored = std::make_unique<Pattern> (*undoHistory.getUnchecked (position));

    // A copy is never chained; the restored pattern keeps the place it has now.
    restored->setChainAfterPrevious (current.isChainedAfterPrevious());
    return restored;
}

void Song::putInPlace (Pattern& current, std::unique_ptr<Pattern> restored)
{
    const auto index = patterns.indexOf (&current);
    std::unique_ptr<Pattern> replaced;
    const AppSettings::ModelLock lock (*settings);
    replaced = setPattern (index, std::move (restored));

    settings->patternChanged();
    settings->uiSync.raiseAllChangeFlags();
}   // the lock is released before the replaced pattern is destroyed
