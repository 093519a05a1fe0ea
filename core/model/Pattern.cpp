/*
 * Holds one pattern's settings and the rows it owns, and gives every read and change a debug-build
 * lock check that only takes effect while the pattern is listed in the live song. Each of the five
 * shared settings (move left, note priority, note not found, shuffle, gate adjust) has its own
 * stored value and a song-wide value; the getters return the song-wide one while
 * song->globalPatternSettings is on, and every setter writes both. takeSharedSettings copies the
 * song-wide values back into the pattern. Rows are kept at a fixed count by insertRow and
 * removeRow, which always take one row out for each one they put in. Changes the editor must
 * redraw raise UiSync flags.
 */
#include "core/model/Pattern.h"
#include "core/plugin/AppSettings.h"

Pattern::Pattern (Song& owner) : song (&owner)
{
}

// The shared settings are read through their getters, so the copy holds the effective values
// rather than the stored ones. Each row is deep-copied with PatternRow (*this, *row), so every
// copied row points at this pattern and not at the source.
Pattern::Pattern (const Pattern& source)
    : song (source.song),
      id (source.getId()),
      name (source.name),
      moveLeftWhenNoteReleased (source.getMoveLeftWhenNoteReleased()),
      adjustNoteLengthForOffsets (source.adjustNoteLengthForOffsets),
      notePriority (source.getNotePriority()),
      noteNotFound (source.getNoteNotFound()),
      steps (source.steps.load()),
      shuffle (source.getShuffle()),
      gateAdjust (source.getGateAdjust()),
      lastCC (source.lastCC)
{
    rows.ensureStorageAllocated (source.rows.size());

    for (auto* row : source.rows)
        rows.add (new PatternRow (*this, *row));
}

Pattern::~Pattern() = default;

// Copies the stored values, not the effective ones, and reuses the rows this pattern already has.
// The source only needs to be readable, while this pattern needs both locks.
void Pattern::copyValuesFrom (const Pattern& source)
{
    source.expectSongOrEngineLock ("Pattern::copyValuesFrom");
    expectSongAndEngineLocks ("Pattern::copyValuesFrom");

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

    // The row list is first trimmed or grown to the source's count, and then values are copied row
    // by row. For example, 16 rows copied into a 12-row pattern adds 4 new rows and copies into
    // all 16.
    while (rows.size() > source.rows.size())
        rows.removeLast();

    while (rows.size() < source.rows.size())
        rows.add (new PatternRow (*this));

    for (int i = 0; i < rows.size(); ++i)
        rows.getUnchecked (i)->copyValuesFrom (*source.rows.getUnchecked (i));
}

// After the stored copy, the shared settings are overwritten with their effective values. With
// global settings on, a song-wide shuffle of 30 and a pattern shuffle of 10, the copy ends up with
// 30. The copy is also never chained.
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
    expectSongAndEngineLocks ("Pattern::assignNewId");
    id = juce::Uuid().toDashedString();
}

juce::String Pattern::rename (juce::String newName)
{
    expectSongAndEngineLocks ("Pattern::rename");
    name.swapWith (newName);
    return newName;
}

void Pattern::setId (const juce::String& newId)
{
    expectSongAndEngineLocks ("Pattern::setId");
    id = newId;
}

// Grows this pattern's rows up to the source's count but never removes any, then has each row make
// room for its counterpart.
void Pattern::makeRoomFor (const Pattern& source)
{
    source.expectSongOrEngineLock ("Pattern::makeRoomFor");
    expectSongAndEngineLocks ("Pattern::makeRoomFor");

    // A recycled snapshot lets go of its texts here, not where the copy replaces them.
    id = {};
    name = {};
    rows.ensureStorageAllocated (source.rows.size());

    while (rows.size() < source.rows.size())
        rows.add (new PatternRow (*this));

    for (int i = 0; i < source.rows.size(); ++i)
        rows.getUnchecked (i)->makeRoomFor (*source.rows.getUnchecked (i));
}

// Restores the defaults and a fresh id. With withRows false the existing rows are kept as they
// are, so steps can differ from the row count.
void Pattern::reset (bool withRows)
{
    expectSongAndEngineLocks ("Pattern::reset");

    id = juce::Uuid().toDashedString();
    name = "New Pattern";
    moveLeftWhenNoteReleased = true;
    adjustNoteLengthForOffsets = true;
    notePriority = 1;
    noteNotFound = 1;
    steps = numRows;
    shuffle = 0;
    gateAdjust = 0;

    // The rows are replaced with numRows empty rows.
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
    expectSongAndEngineLocks ("Pattern::deleteAllRows");
    rows.clear();
}

int Pattern::getIndex() const
{
    return song->getPatterns().indexOf (this);
}

// Each check asks whether the pattern is in the live song's list only when a lock is missing,
// which is only right for a pattern outside it.
void Pattern::expectSongOrEngineLock (const char* reader) const noexcept
{
   #if JUCE_DEBUG
    const auto& settings = *song->settings;

    if (! settings.mayReadSong() && isInLiveSong())
        settings.expectSongOrEngineLock (reader);
   #else
    juce::ignoreUnused (reader);
   #endif
}

void Pattern::expectSongAndEngineLocks (const char* change) const noexcept
{
   #if JUCE_DEBUG
    const auto& settings = *song->settings;

    if (! settings.mayChangeSong() && isInLiveSong())
        settings.expectSongAndEngineLocks (change);
   #else
    juce::ignoreUnused (change);
   #endif
}

void Pattern::expectEngineLock (const char* change) const noexcept
{
   #if JUCE_DEBUG
    const auto& lock = song->settings->engine.engineLock;

    if (! lock.isHeldByCurrentThread() && isInLiveSong())
        lock.expectHeld (change);
   #else
    juce::ignoreUnused (change);
   #endif
}

void Pattern::expectSongLock (const char* what) const noexcept
{
   #if JUCE_DEBUG
    const auto& settings = *song->settings;

    if (! settings.songLock.isHeldByCurrentThread() && isInLiveSong())
        settings.songLock.expectHeld (what);
   #else
    juce::ignoreUnused (what);
   #endif
}

// Both conditions must hold: the song is live and this pattern is marked as listed in it.
bool Pattern::isInLiveSong() const noexcept
{
    return song->isLive() && listedInLiveSong.load (std::memory_order_relaxed);
}

juce::String Pattern::getDisplayName() const
{
    expectSongOrEngineLock ("Pattern::getDisplayName");
    return makeDisplayName (getIndex(), song->settings->gridNumbersFromZero, chainAfterPreviousPattern, name);
}

//==============================================================================
const juce::String& Pattern::getId() const noexcept
{
    expectSongOrEngineLock ("Pattern::getId");
    return id;
}

const juce::String& Pattern::getName() const noexcept
{
    expectSongOrEngineLock ("Pattern::getName");
    return name;
}

int Pattern::getSteps() const noexcept
{
    expectSongOrEngineLock ("Pattern::getSteps");
    return steps;
}

bool Pattern::isChainedAfterPrevious() const noexcept
{
    expectSongOrEngineLock ("Pattern::isChainedAfterPrevious");
    return chainAfterPreviousPattern;
}

int Pattern::getLastCc() const noexcept
{
    expectSongOrEngineLock ("Pattern::getLastCc");
    return lastCC;
}

void Pattern::setLastCc (int cc)
{
    expectSongAndEngineLocks ("Pattern::setLastCc");
    lastCC = cc;
}

bool Pattern::getAdjustNoteLengthForOffsets() const noexcept
{
    expectSongOrEngineLock ("Pattern::getAdjustNoteLengthForOffsets");
    return adjustNoteLengthForOffsets;
}

void Pattern::setAdjustNoteLengthForOffsets (bool on)
{
    expectSongAndEngineLocks ("Pattern::setAdjustNoteLengthForOffsets");
    adjustNoteLengthForOffsets = on;
}

//==============================================================================
int Pattern::getNumRows() const noexcept
{
    expectSongOrEngineLock ("Pattern::getNumRows");
    return rows.size();
}

// OwnedArray's operator[] returns nullptr for an index out of range.
PatternRow* Pattern::getRow (int index) const noexcept
{
    expectSongOrEngineLock ("Pattern::getRow");
    return rows[index];
}

const juce::OwnedArray<PatternRow>& Pattern::getRows() const noexcept
{
    expectSongOrEngineLock ("Pattern::getRows");
    return rows;
}

// Takes out the last row before inserting, so the row count stays the same. With 16 rows,
// inserting at 3 drops old row 15, puts the new row at 3, and hands the dropped row back to the
// caller.
std::unique_ptr<PatternRow> Pattern::insertRow (int index, std::unique_ptr<PatternRow> row)
{
    expectSongAndEngineLocks ("Pattern::insertRow");
    jassert (row->pattern == this);
    std::unique_ptr<PatternRow> removed (rows.removeAndReturn (rows.size() - 1));
    rows.insert (index, row.release());
    return removed;
}

// The mirror of insertRow: the row at index comes out, the given row goes on the end, and the
// count is unchanged.
std::unique_ptr<PatternRow> Pattern::removeRow (int index, std::unique_ptr<PatternRow> appended)
{
    expectSongAndEngineLocks ("Pattern::removeRow");
    jassert (appended->pattern == this);
    std::unique_ptr<PatternRow> removed (rows.removeAndReturn (index));
    rows.add (appended.release());
    return removed;
}

void Pattern::moveRow (int from, int to) noexcept
{
    expectSongAndEngineLocks ("Pattern::moveRow");
    rows.move (from, to);
}

// For index 2, counting from one and chained, the result is "3^: " followed by the name.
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
    // Numbers outside 0..127 are skipped because they have no bit in the mask.
    expectSongOrEngineLock ("Pattern::getUsedCcMask");
    std::bitset<128> used;

    for (auto* row : rows)
        for (const auto& event : row->getCcEvents())
            if (juce::isPositiveAndBelow (event.cc, 128))
                used.set ((size_t) event.cc);

    return used;
}

juce::Array<int> Pattern::getUsedCcNumbers() const
{
    // SortedSet drops duplicates and keeps the numbers in ascending order; unlike the mask, no
    // range filter is applied.
    expectSongOrEngineLock ("Pattern::getUsedCcNumbers");
    juce::SortedSet<int> used;

    for (auto* row : rows)
        for (const auto& event : row->getCcEvents())
            used.add (event.cc);

    juce::Array<int> numbers;

    for (auto cc : used)
        numbers.add (cc);

    return numbers;
}

double Pattern::getGateFactor() const noexcept
{
    // Uses the effective gate adjust: 20 gives 0.8 and 0 gives 1.0.
    return (100 - getGateAdjust()) * 0.01;
}

int Pattern::getLengthWithTails() const noexcept
{
    // Returns the pattern's length in steps plus however far any played row's note rings past the
    // last step.
    expectSongOrEngineLock ("Pattern::getLengthWithTails");
    const int played = steps;
    auto length = played;

    // Only rows inside the played steps are scanned, from the last one backwards.
    for (int i = juce::jmin (played, rows.size()) - 1; i >= 0; --i)
    {
        auto q = (float) rows.getUnchecked (i)->getAdjustedGate() / 100.0f;

        // A note of a whole step or more also rings through the step after its own.
        if (q >= 1.0f)
            q += 1.0f;

        // The (int) cast truncates. Row 15 of 16 at gate 150 gives q 2.5, so its note reaches 17
        // and length becomes 17. At gate 80, q 0.8 reaches only 15, so length stays 16.
        length = juce::jmax (length, i + (int) q);
    }

    return length;
}

int Pattern::getTailLength() const noexcept
{
    // The steps that ring on after the pattern's last played step; 0 when no note overruns.
    return getLengthWithTails() - getSteps();
}

//==============================================================================
bool Pattern::getMoveLeftWhenNoteReleased() const noexcept
{
    expectSongOrEngineLock ("Pattern::getMoveLeftWhenNoteReleased");
    // While global settings are on, the pattern's own value is ignored but still stored.
    return song->globalPatternSettings ? song->globalMoveLeft : moveLeftWhenNoteReleased;
}

int Pattern::getNotePriority() const noexcept
{
    expectSongOrEngineLock ("Pattern::getNotePriority");
    return song->globalPatternSettings ? song->globalNotePriority : notePriority;
}

int Pattern::getNoteNotFound() const noexcept
{
    expectSongOrEngineLock ("Pattern::getNoteNotFound");
    return song->globalPatternSettings ? song->globalNoteNotFound : noteNotFound;
}

int Pattern::getShuffle() const noexcept
{
    expectSongOrEngineLock ("Pattern::getShuffle");
    return song->globalPatternSettings ? song->globalShuffle : shuffle;
}

int Pattern::getGateAdjust() const noexcept
{
    expectSongOrEngineLock ("Pattern::getGateAdjust");
    return song->globalPatternSettings ? song->globalGateAdjust : gateAdjust;
}

void Pattern::setMoveLeftWhenNoteReleased (bool on)
{
    // This needs only the engine lock, unlike the pattern's other setters. The pattern's own value
    // and the song-wide value are written together, whichever mode is active.
    expectEngineLock ("Pattern::setMoveLeftWhenNoteReleased");

    moveLeftWhenNoteReleased = on;

    song->writeShared (song->globalMoveLeft, on);
}

void Pattern::setNotePriority (int priority)
{
    expectEngineLock ("Pattern::setNotePriority");

    notePriority = priority;

    song->writeShared (song->globalNotePriority, priority);

    // Playing in the order pressed only makes sense when released notes leave no gaps.
    if (priority == 3)
        setMoveLeftWhenNoteReleased (true);
}

void Pattern::setNoteNotFound (int mode)
{
    expectEngineLock ("Pattern::setNoteNotFound");

    noteNotFound = mode;

    song->writeShared (song->globalNoteNotFound, mode);
}

void Pattern::setGateAdjust (int percent)
{
    expectEngineLock ("Pattern::setGateAdjust");

    gateAdjust = percent;

    song->writeShared (song->globalGateAdjust, percent);
}

void Pattern::setShuffle (int newShuffle)
{
    expectEngineLock ("Pattern::setShuffle");

    // The song-wide value is written before the comparison, so it is updated even when the
    // pattern's own shuffle is unchanged. The editor flags are raised only when the pattern's own
    // value changes.
    song->writeShared (song->globalShuffle, newShuffle);

    if (newShuffle == shuffle)
        return;

    shuffle = newShuffle;
    song->settings->uiSync.raise (UiSync::gateColumnChanged);
    song->settings->uiSync.raise (UiSync::offsetColumnChanged);
}

void Pattern::setSteps (int newSteps)
{
    expectEngineLock ("Pattern::setSteps");

    if (newSteps == steps)
        return;

    // A change in the step count alters which grid rows play, so the whole grid is flagged for
    // redraw.
    steps = newSteps;
    song->settings->uiSync.raise (UiSync::gridChanged);
}

void Pattern::takeSharedSettings()
{
    // Move left is not copied from the song-wide value; it is only forced on when the shared
    // priority is 3.
    expectSongLock ("Pattern::takeSharedSettings");

    notePriority = song->globalNotePriority.load();

    // As setNotePriority does.
    if (notePriority == 3)
        moveLeftWhenNoteReleased = true;

    noteNotFound = song->globalNoteNotFound.load();
    gateAdjust = song->globalGateAdjust.load();

    // As in setShuffle, the gate and offset columns are flagged only when the pattern's shuffle
    // actually changes.
    if (const int shared = song->globalShuffle; shared != shuffle)
    {
        shuffle = shared;
        song->settings->uiSync.raise (UiSync::gateColumnChanged);
        song->settings->uiSync.raise (UiSync::offsetColumnChanged);
    }
}

void Pattern::setChainAfterPrevious (bool chained)
{
    expectSongAndEngineLocks ("Pattern::setChainAfterPrevious");

    // The first pattern never claims a predecessor.
    chainAfterPreviousPattern = chained && song->getPatterns().getFirst() != this;
}
