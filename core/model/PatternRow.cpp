/*
 * Holds one pattern step and derives what it plays from it. Each stored value has a getter that
 * checks the lock and a setter that clamps the value and records an undo snapshot of the pattern
 * before changing it. The grid reaches these setters by column id through getValue, setValue,
 * resetValue, adjustValue and the text functions, and note columns go on to the NoteColumn's own
 * setters. The effective offset and gate combine the stored values with the pattern's shuffle,
 * length adjustment and gate factor. Default velocity and gate come from the song's settings,
 * clamped to the row's ranges.
 */
#include "core/model/PatternRow.h"
#include "core/plugin/AppSettings.h"
#include "core/util/TextToInt.h"
#include <cmath>

namespace
{
    // Clamped so that an out-of-range default velocity in the settings is never stored in a row.
    int defaultVelocityOf (const Pattern& pattern)
    {
        return juce::jlimit (0, PatternRow::maxVelocity, pattern.song->settings->defaultVelocity);
    }

    // The same for the gate, into 1 to 1600.
    int defaultGateOf (const Pattern& pattern)
    {
        return juce::jlimit (PatternRow::minGate, PatternRow::maxGate, pattern.song->settings->defaultGate);
    }

    bool isNoteColumn (int column) noexcept
    {
        return column >= PatternRow::firstNoteColumn && column <= PatternRow::lastNoteColumn;
    }

    /** The next multiple of step above (delta > 0) or below v; a value that is not a multiple
        first goes to the multiple nearer zero. */
    int stepToGrid (int v, int step, int delta) noexcept
    {
        // Worked: v 40, step 16 gives 48 up and 16 down (40 first goes to 32); gate 60, step 25
        // gives 75 up and 25 down. With v -5, -5 % 16 is -5, so up gives 16.
        return v - v % step + (delta > 0 ? step : -step);
    }
}

PatternRow::PatternRow (Pattern& owner)
    : pattern (&owner),
      vel (defaultVelocityOf (owner)),
      gate (defaultGateOf (owner))
{
    // Each cell keeps a pointer back to its row, set here for the cells built by default.
    for (auto& column : columns)
        column.row = this;
}

PatternRow::PatternRow (Pattern& owner, const PatternRow& source)
    : pattern (&owner),
      columns (source.columns),
      vel (source.vel),
      gate (source.gate),
      startOffset (source.startOffset),
      repeat (source.repeat),
      ccEvents (source.ccEvents)
{
    // The copied cells still point at source's row until this loop points them at this one.
    for (auto& column : columns)
        column.row = this;
}

void PatternRow::copyValuesFrom (const PatternRow& source)
{
    // The source only needs a read lock; this row, which is changed, needs both.
    source.pattern->expectSongOrEngineLock ("PatternRow::copyValuesFrom");
    pattern->expectSongAndEngineLocks ("PatternRow::copyValuesFrom");

    columns = source.columns;

    // Assigning the cells copies source's back-pointers too, so they are set again.
    for (auto& column : columns)
        column.row = this;

    vel = source.vel;
    gate = source.gate;
    startOffset = source.startOffset;
    repeat = source.repeat;
    // clearQuick keeps the storage, so with room made by makeRoomFor the addArray below does not
    // allocate.
    ccEvents.clearQuick();
    ccEvents.addArray (source.ccEvents);
}

void PatternRow::reset()
{
    pattern->expectSongAndEngineLocks ("PatternRow::reset");

    vel = defaultVelocityOf (*pattern);
    gate = defaultGateOf (*pattern);
    startOffset = 0;
    repeat = 1;
    // clear, unlike copyValuesFrom's clearQuick, lets the storage go.
    ccEvents.clear();

    for (auto& column : columns)
        column = NoteColumn (this);
}

void PatternRow::makeRoomFor (const PatternRow& source)
{
    pattern->expectSongAndEngineLocks ("PatternRow::makeRoomFor");
    // Only the controller list needs room; the cells and numbers are fixed in size.
    ccEvents.ensureStorageAllocated (source.getCcEvents().size());
}

int PatternRow::getIndex() const noexcept
{
    // A linear search of the pattern's rows; the index overloads below exist to avoid it on each
    // tick.
    return pattern->getRows().indexOf (this);
}

//==============================================================================
int PatternRow::getVelocity() const noexcept
{
    pattern->expectSongOrEngineLock ("PatternRow::getVelocity");
    return vel;
}

int PatternRow::getGate() const noexcept
{
    pattern->expectSongOrEngineLock ("PatternRow::getGate");
    return gate;
}

int PatternRow::getStartOffset() const noexcept
{
    pattern->expectSongOrEngineLock ("PatternRow::getStartOffset");
    return startOffset;
}

int PatternRow::getRepeat() const noexcept
{
    pattern->expectSongOrEngineLock ("PatternRow::getRepeat");
    return repeat;
}

const std::array<NoteColumn, PatternRow::numColumns>& PatternRow::getCells() const noexcept
{
    pattern->expectSongOrEngineLock ("PatternRow::getCells");
    return columns;
}

NoteColumn& PatternRow::getCell (int cellIndex) noexcept
{
    pattern->expectSongOrEngineLock ("PatternRow::getCell");
    jassert (juce::isPositiveAndBelow (cellIndex, numColumns));
    return columns[(size_t) cellIndex];
}

const NoteColumn& PatternRow::getCell (int cellIndex) const noexcept
{
    pattern->expectSongOrEngineLock ("PatternRow::getCell");
    jassert (juce::isPositiveAndBelow (cellIndex, numColumns));
    return columns[(size_t) cellIndex];
}

const juce::Array<CcEvent>& PatternRow::getCcEvents() const noexcept
{
    pattern->expectSongOrEngineLock ("PatternRow::getCcEvents");
    return ccEvents;
}

void PatternRow::recordUndoSnapshot() const
{
    // The snapshot is of the whole pattern, taken while its values are still the old ones.
    pattern->song->pushUndoSnapshot (*pattern, true);
}

bool PatternRow::isRepeatView() const noexcept
{
    // A song setting: it decides whether the offset column shows and edits the repeat count or the
    // start offset.
    return pattern->song->settings->repeatView;
}

int PatternRow::getLastCc() const noexcept
{
    return pattern->getLastCc();
}

NoteColumn* PatternRow::getColumn (int column) noexcept
{
    // Column ids 2 to 9 map to cells 0 to 7, e.g. column 5 to cell 3; every other id gives
    // nullptr.
    return isNoteColumn (column) ? &columns[(size_t) (column - firstNoteColumn)] : nullptr;
}

const NoteColumn* PatternRow::getColumn (int column) const noexcept
{
    return isNoteColumn (column) ? &columns[(size_t) (column - firstNoteColumn)] : nullptr;
}

//==============================================================================
void PatternRow::setVelocity (int v)
{
    pattern->expectSongAndEngineLocks ("PatternRow::setVelocity");

    // Clamped before the comparison, so 200 on a row already at 127 returns without a snapshot.
    const auto newVelocity = juce::jlimit (0, maxVelocity, v);

    if (newVelocity == vel)
        return;

    recordUndoSnapshot();
    vel = newVelocity;
}

void PatternRow::setGate (int g)
{
    pattern->expectSongAndEngineLocks ("PatternRow::setGate");

    // Applied before the clamp. Worked: offset 30, gate 90 becomes 70; gates above 100 are left as
    // given.
    if (pattern->getAdjustNoteLengthForOffsets() && g <= 100 && g + startOffset > 100)
        g = 100 - startOffset;

    const auto newGate = juce::jlimit (minGate, maxGate, g);

    if (newGate == gate)
        return;

    recordUndoSnapshot();
    gate = newGate;
}

bool PatternRow::canEditStartOffset() const noexcept
{
    pattern->expectSongOrEngineLock ("PatternRow::canEditStartOffset");
    // Rows 0, 2, 4 and so on are always editable; odd rows only while shuffle is below 1.
    return (getIndex() & 1) == 0 || pattern->getShuffle() < 1;
}

bool PatternRow::setStartOffset (int o)
{
    pattern->expectSongAndEngineLocks ("PatternRow::setStartOffset");

    // A refused or equal offset returns false without a snapshot.
    if (! canEditStartOffset() || o == startOffset)
        return false;

    recordUndoSnapshot();
    startOffset = juce::jlimit (0, maxStartOffset, o);
    return true;
}

bool PatternRow::setRepeat (int r)
{
    pattern->expectSongAndEngineLocks ("PatternRow::setRepeat");

    if (r == repeat)
        return false;

    recordUndoSnapshot();
    repeat = juce::jlimit (1, maxRepeat, r);
    return true;
}

int PatternRow::getCcValue (int cc) const noexcept
{
    pattern->expectSongOrEngineLock ("PatternRow::getCcValue");

    // The first match is the only one, since setCcValue removes a controller's value before adding
    // it again.
    for (const auto& event : ccEvents)
        if (event.cc == cc)
            return event.value;

    return -1;
}

void PatternRow::removeCcValue (int cc)
{
    // Unchecked here; its one caller, setCcValue, checks the locks.
    ccEvents.removeIf ([cc] (const CcEvent& event) { return event.cc == cc; });
}

void PatternRow::setCcValue (int cc, int v)
{
    pattern->expectSongAndEngineLocks ("PatternRow::setCcValue");

    // The snapshot is taken before the removal, whether or not a value is stored afterwards.
    recordUndoSnapshot();
    removeCcValue (cc);

    // Values above 127 are capped, and the new event goes to the end of the list, which keeps the
    // order in which values were set.
    if (v >= 0)
        ccEvents.add ({ cc, juce::jmin (v, maxCcValue) });

    pattern->song->settings->uiSync.raise (UiSync::controlsChanged);

    // Sends the value as stored, that is after the cap.
    if (v >= 0)
        sendCcWhileEditing (cc, ccEvents.getLast().value);
}

void PatternRow::sendCcWhileEditing (int cc, int v) const
{
    auto& settings = *pattern->song->settings;

    // Nothing is queued for a value outside 0 to 127, while the setting is off, or while the
    // arpeggiator runs.
    if (! juce::isPositiveAndNotGreaterThan (v, maxCcValue) || ! settings.sendCCsWhileEditing || settings.isArpRunning())
        return;

    // Channel 1, with both numbers masked to 7 bits.
    const auto message = juce::MidiMessage::controllerEvent (1, cc & 0x7f, v & 0x7f);
    // The pending output is shared with the engine, so it is filled under the engine lock; once it
    // holds pendingOutputCapacity messages, further ones are dropped.
    const CheckedLock::ScopedLockType lock (settings.engine.engineLock);

    if (settings.pendingOutput.size() < AppSettings::pendingOutputCapacity)
        settings.pendingOutput.push_back (message);
}

//==============================================================================
int PatternRow::getValue (int column, bool transposePart) const
{
    pattern->expectSongOrEngineLock ("PatternRow::getValue");

    // A note column gives the cell's transposition or its note index, as transposePart asks.
    if (const auto* cell = getColumn (column))
        return transposePart ? cell->getTranspose() : cell->getNoteIndex();

    switch (column)
    {
        case gateColumn:     return gate;
        case velocityColumn: return vel;
        case offsetColumn:   return isRepeatView() ? repeat : startOffset;
        // The CC column reads the pattern's current lane controller and gives -1 when the row has
        // no value for it.
        case ccColumn:       return getCcValue (getLastCc());
        default:             return -1;
    }
}

// Not lock-checked itself: every branch ends in a setter that checks.
void PatternRow::setValue (int column, int value, bool transposePart)
{
    if (auto* cell = getColumn (column))
    {
        if (transposePart)
        {
            cell->setTranspose (value);
            return;
        }

        cell->setNoteIndex (value);

        // Note index 0 is what resetValue writes to empty a cell, and it also clears the cell's
        // transposition.
        if (value == 0)
            cell->setTranspose (0);

        return;
    }

    switch (column)
    {
        case gateColumn:     setGate (value); break;
        case velocityColumn: setVelocity (value); break;
        // The setters' results are dropped; only the repeat view picks which one is called.
        case offsetColumn:   isRepeatView() ? (void) setRepeat (value) : (void) setStartOffset (value); break;
        case ccColumn:       setCcValue (getLastCc(), value); break;
        default:             break;
    }
}

void PatternRow::resetValue (int column)
{
    pattern->expectSongAndEngineLocks ("PatternRow::resetValue");

    if (auto* cell = getColumn (column))
    {
        cell->setNoteIndex (0);
        return;
    }

    switch (column)
    {
        case gateColumn:
            if (gate != defaultGateOf (*pattern))
            {
                recordUndoSnapshot();
                // Written directly rather than through setGate, so that the offset shortening does
                // not cut the default gate.
                gate = defaultGateOf (*pattern);
            }
            break;

        case velocityColumn:
            setVelocity (defaultVelocityOf (*pattern));
            break;

        case offsetColumn:
            if (isRepeatView())
                setRepeat (1);
            else if (canEditStartOffset())
                setStartOffset (0);
            break;

        case ccColumn:
            // -1 removes the lane's value.
            setCcValue (getLastCc(), -1);
            break;

        default:
            break;
    }
}

void PatternRow::adjustValue (int column, int delta, bool coarse, bool transposePart, bool severalCells)
{
    pattern->expectSongAndEngineLocks ("PatternRow::adjustValue");
    auto v = getValue (column, transposePart);

    if (isNoteColumn (column))
    {
        // In a multi-cell step an empty cell stays empty; coarse steps also keep a
        // non-positive transposition.
        const bool keep = v <= 0 && severalCells && (coarse || ! transposePart);

        if (! keep)
            v += delta;
    }
    else if (! coarse || (column == offsetColumn && isRepeatView()))
    {
        v += delta;
    }
    else if (column == gateColumn)
    {
        // Coarse gate steps go to multiples of 25, e.g. 60 up gives 75.
        v = stepToGrid (v, 25, delta);
    }
    else if (v < 0 && delta > 0)
    {
        // A CC column with no value (-1) goes to 0 on the first coarse step up.
        v = 0;
    }
    else
    {
        // 127, the top of these ranges, steps like 128, so that 127 down gives 112.
        v = stepToGrid (v == 127 ? 128 : v, 16, delta);
    }

    setValue (column, v, transposePart);
}

//==============================================================================
juce::String PatternRow::getNoteText (int cellIndex) const
{
    pattern->expectSongOrEngineLock ("PatternRow::getNoteText");
    // Any index outside 0 to 7 gives an empty text rather than an assertion.
    return juce::isPositiveAndBelow (cellIndex, numColumns) ? columns[(size_t) cellIndex].getText() : juce::String();
}

juce::String PatternRow::getGateText() const
{
    // Shows the gate that plays, after the shuffle and the length adjustment, not the stored one.
    return juce::String (getEffectiveGate());
}

juce::String PatternRow::getVelocityText() const
{
    pattern->expectSongOrEngineLock ("PatternRow::getVelocityText");
    return juce::String (vel);
}

juce::String PatternRow::getStartOffsetText() const
{
    const auto offset = getEffectiveStartOffset();
    // Also the effective offset, so a shuffled odd row shows the offset the shuffle gives; 0 shows
    // blank.
    return offset == 0 ? juce::String() : juce::String (offset);
}

juce::String PatternRow::getRepeatText() const
{
    pattern->expectSongOrEngineLock ("PatternRow::getRepeatText");
    // One note-on, the default, shows blank.
    return repeat == 1 ? juce::String() : juce::String (repeat);
}

juce::String PatternRow::getCcText() const
{
    const auto value = getCcValue (getLastCc());
    return value < 0 ? juce::String() : juce::String (value);
}

juce::String PatternRow::getCellText (int column) const
{
    if (isNoteColumn (column))
        return getNoteText (column - firstNoteColumn);

    switch (column)
    {
        case gateColumn:     return getGateText();
        case velocityColumn: return getVelocityText();
        case offsetColumn:   return getStartOffsetText();
        case ccColumn:       return getCcText();
        default:             return {};
    }
}

bool PatternRow::setValueFromText (const juce::String& text, int column)
{
    if (isNoteColumn (column))
        return setNoteFromText (column - firstNoteColumn, text);

    switch (column)
    {
        case gateColumn:     return setGateFromText (text);
        case velocityColumn: return setVelocityFromText (text);
        case offsetColumn:   return isRepeatView() ? setRepeatFromText (text) : setStartOffsetFromText (text);
        case ccColumn:       return setCcFromText (text);
        default:             return false;
    }
}

bool PatternRow::setNoteFromText (int cellIndex, const juce::String& text)
{
    return juce::isPositiveAndBelow (cellIndex, numColumns) && columns[(size_t) cellIndex].setFromText (text);
}

bool PatternRow::setGateFromText (const juce::String& text)
{
    // The length limits match each range's widest text: gate 4 characters, velocity and CC 3,
    // offset 2, repeat 1. Gate and velocity report true even when the value does not change.
    if (text.length() > 4)
        return false;

    setGate (leadingInt (text));
    return true;
}

bool PatternRow::setVelocityFromText (const juce::String& text)
{
    if (text.length() > 3)
        return false;

    setVelocity (leadingInt (text));
    return true;
}

bool PatternRow::setStartOffsetFromText (const juce::String& text)
{
    // Here false also comes back when the value is refused or unchanged.
    return text.length() <= 2 && setStartOffset (leadingInt (text));
}

bool PatternRow::setRepeatFromText (const juce::String& text)
{
    return text.length() <= 1 && setRepeat (leadingInt (text));
}

bool PatternRow::setCcFromText (const juce::String& text)
{
    if (text.length() > 3)
        return false;

    // Empty text or "-1" clears the value; other text is clamped, so "300" stores 127 and "-5"
    // clears.
    const auto value = text.isEmpty() || text == "-1" ? -1 : juce::jlimit (-1, maxCcValue, leadingInt (text));
    setCcValue (getLastCc(), value);
    return true;
}

//==============================================================================
int PatternRow::getEffectiveStartOffset() const noexcept
{
    // These three look up the row's index first; the engine uses the index overloads instead.
    return getEffectiveStartOffset (getIndex());
}

int PatternRow::getEffectiveGate() const noexcept
{
    return getEffectiveGate (getIndex());
}

int PatternRow::getAdjustedGate() const noexcept
{
    return getAdjustedGate (getIndex());
}

int PatternRow::getEffectiveStartOffset (int index) const noexcept
{
    pattern->expectSongOrEngineLock ("PatternRow::getEffectiveStartOffset");
    const auto shuffle = pattern->getShuffle();

    // Odd rows ignore their stored offset while shuffling; shuffle 100 gives 67, the top of the
    // offset range.
    if (shuffle < 1 || (index & 1) == 0)
        return startOffset;

    // Halves round away from zero: shuffle 50 gives 34.
    return (int) std::lround (shuffle * 0.67);
}

int PatternRow::getEffectiveGate (int index) const noexcept
{
    const auto offset = getEffectiveStartOffset (index);

    // Worked: offset 34, gate 80 gives 66; the result is never below 1.
    if (pattern->getAdjustNoteLengthForOffsets() && gate <= 100 && offset + gate > 100)
        return juce::jmax (1, 100 - offset);

    return gate;
}

int PatternRow::getAdjustedGate (int index) const noexcept
{
    const auto factor = pattern->getGateFactor();
    const auto effectiveGate = getEffectiveGate (index);

    // A factor of exactly 0, which gate adjust 100 gives, leaves the gate unscaled.
    if (factor == 0.0)
        return effectiveGate;

    // Truncates: gate adjust 25 gives factor 0.75, so gate 66 plays as 49.
    return juce::jmax (1, (int) (effectiveGate * factor));
}
