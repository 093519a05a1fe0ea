#include "core/model/Pattern.h"
#include "core/plugin/AppSettings.h"

Pattern::Pattern (Song& owner) : song (&owner)
{
}

Pattern::Pattern (const Pattern& source)
    : id (source.id),
      name (source.name),
      moveLeftWhenNoteReleased (source.getMoveLeftWhenNoteReleased()),
      adjustNoteLengthForOffsets (source.adjustNoteLengthForOffsets),
      notePriority (source.getNotePriority()),
      noteNotFound (source.getNoteNotFound()),
      steps (source.steps.load()),
      shuffle (source.getShuffle()),
      gateAdjust (source.getGateAdjust()),
      lastCC (source.lastCC),
      song (source.song)
{
    rows.ensureStorageAllocated (source.rows.size());

    for (auto* row : source.rows)
        rows.add (new PatternRow (*this, *row));
}

Pattern::~Pattern() = default;

void Pattern::copyValuesFrom (const Pattern& source)
{
    expectLockedChange ("Pattern::copyValuesFrom");

    id = source.id;
    name = source.name;
    moveLeftWhenNoteReleased = source.moveLeftWhenNoteReleased.load();
    adjustNoteLengthForOffsets = source.adjustNoteLengthForOffsets;
    notePriority = source.notePriority.load();
    noteNotFound = source.noteNotFound.load();
    steps = source.steps.load();
    shuffle = source.shuffle.load();
    gateAdjust = source.gateAdjust.load();
    chainAfterPreviousPattern = source.chainAfterPreviousPattern;
    lastCC = source.lastCC;

    while (rows.size() > source.rows.size())
        rows.removeLast();

    while (rows.size() < source.rows.size())
        rows.add (new PatternRow (*this));

    for (int i = 0; i < rows.size(); ++i)
        rows.getUnchecked (i)->copyValuesFrom (*source.rows.getUnchecked (i));
}

void Pattern::copyEffectiveValuesFrom (const Pattern& source)
{
    copyValuesFrom (source);
    moveLeftWhenNoteReleased = source.getMoveLeftWhenNoteReleased();
    notePriority = source.getNotePriority();
    noteNotFound = source.getNoteNotFound();
    shuffle = source.getShuffle();
    gateAdjust = source.getGateAdjust();
    chainAfterPreviousPattern = false;
}

void Pattern::assignNewId()
{
    id = juce::Uuid().toDashedString();
}

void Pattern::rename (juce::String& newName)
{
    expectLockedChange ("Pattern::rename");
    name.swapWith (newName);
}

void Pattern::reset (bool withRows)
{
    expectLockedChange ("Pattern::reset");

    assignNewId();
    name = "New Pattern";
    moveLeftWhenNoteReleased = true;
    adjustNoteLengthForOffsets = true;
    notePriority = 1;
    noteNotFound = 1;
    steps = numRows;
    shuffle = 0;
    gateAdjust = 0;

    if (withRows)
    {
        deleteAllRows();
        rows.ensureStorageAllocated (numRows);

        for (int i = 0; i < numRows; ++i)
            rows.add (new PatternRow (*this));
    }
}

void Pattern::deleteAllRows()
{
    rows.clear();
}

int Pattern::getIndex() const
{
    return song->patterns.indexOf (this);
}

void Pattern::expectLockedChange (const char* change) const noexcept
{
   #if JUCE_DEBUG
    // The list is looked at only when a lock is missing, which is only right for a pattern
    // outside it.
    const auto& settings = *song->settings;

    if (! (settings.songLock.isHeldByCurrentThread() && settings.engine.engineLock.isHeldByCurrentThread())
        && isInLiveSong())
        settings.expectSongChange (change);
   #else
    juce::ignoreUnused (change);
   #endif
}

void Pattern::expectParameterChange (const char* change) const noexcept
{
   #if JUCE_DEBUG
    const auto& lock = song->settings->engine.engineLock;

    if (! lock.isHeldByCurrentThread() && isInLiveSong())
        lock.expectHeld (change);
   #else
    juce::ignoreUnused (change);
   #endif
}

void Pattern::expectSharedSettingsPass() const noexcept
{
   #if JUCE_DEBUG
    const auto& settings = *song->settings;

    if (! settings.songLock.isHeldByCurrentThread() && isInLiveSong())
        settings.songLock.expectHeld ("Pattern::takeSharedSettings");
   #endif
}

bool Pattern::isInLiveSong() const noexcept
{
    return song->isLive() && song->patterns.contains (this);
}

juce::String Pattern::getDisplayName() const
{
    return makeDisplayName (getIndex(), song->settings->gridNumbersFromZero, chainAfterPreviousPattern, name);
}

juce::String Pattern::makeDisplayName (int index, bool numbersFromZero, bool chained, const juce::String& name)
{
    juce::String text (numbersFromZero ? index : index + 1);

    if (chained)
        text << "^";

    return text + ": " + name;
}

//==============================================================================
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
    juce::SortedSet<int> used;

    for (auto* row : rows)
        for (const auto& event : row->ccEvents)
            used.add (event.cc);

    juce::Array<int> numbers;

    for (auto cc : used)
        numbers.add (cc);

    return numbers;
}

double Pattern::getGateFactor() const noexcept
{
    return (100 - getGateAdjust()) * 0.01;
}

int Pattern::getLengthWithTails() const noexcept
{
    const int played = steps;
    auto length = played;

    for (int i = juce::jmin (played, rows.size()) - 1; i >= 0; --i)
    {
        auto q = (float) rows.getUnchecked (i)->getAdjustedGate() / 100.0f;

        // A note of a whole step or more also rings through the step after its own.
        if (q >= 1.0f)
            q += 1.0f;

        length = juce::jmax (length, i + (int) q);
    }

    return length;
}

int Pattern::getTailLength() const noexcept
{
    return getLengthWithTails() - steps;
}

//==============================================================================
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

void Pattern::setMoveLeftWhenNoteReleased (bool on)
{
    expectParameterChange ("Pattern::setMoveLeftWhenNoteReleased");

    moveLeftWhenNoteReleased = on;

    song->writeShared (song->globalMoveLeft, on);
}

void Pattern::setNotePriority (int priority)
{
    expectParameterChange ("Pattern::setNotePriority");

    notePriority = priority;

    song->writeShared (song->globalNotePriority, priority);

    // Playing in the order pressed only makes sense when released notes leave no gaps.
    if (priority == 3)
        setMoveLeftWhenNoteReleased (true);
}

void Pattern::setNoteNotFound (int mode)
{
    expectParameterChange ("Pattern::setNoteNotFound");

    noteNotFound = mode;

    song->writeShared (song->globalNoteNotFound, mode);
}

void Pattern::setGateAdjust (int percent)
{
    expectParameterChange ("Pattern::setGateAdjust");

    gateAdjust = percent;

    song->writeShared (song->globalGateAdjust, percent);
}

void Pattern::setShuffle (int newShuffle)
{
    expectParameterChange ("Pattern::setShuffle");

    song->writeShared (song->globalShuffle, newShuffle);

    if (newShuffle == shuffle)
        return;

    shuffle = newShuffle;
    song->settings->uiSync.raise (UiSync::gateColumnChanged);
    song->settings->uiSync.raise (UiSync::offsetColumnChanged);
}

void Pattern::setSteps (int newSteps)
{
    expectParameterChange ("Pattern::setSteps");

    if (newSteps == steps)
        return;

    steps = newSteps;
    song->settings->uiSync.raise (UiSync::gridChanged);
}

void Pattern::takeSharedSettings()
{
    expectSharedSettingsPass();

    notePriority = song->globalNotePriority.load();

    // As setNotePriority does.
    if (notePriority == 3)
        moveLeftWhenNoteReleased = true;

    noteNotFound = song->globalNoteNotFound.load();
    gateAdjust = song->globalGateAdjust.load();

    if (const int shared = song->globalShuffle; shared != shuffle)
    {
        shuffle = shared;
        song->settings->uiSync.raise (UiSync::gateColumnChanged);
        song->settings->uiSync.raise (UiSync::offsetColumnChanged);
    }
}

void Pattern::setChainAfterPrevious (bool chained)
{
    expectLockedChange ("Pattern::setChainAfterPrevious");

    chainAfterPreviousPattern = chained;
    song->unchainFirstPattern();
}
