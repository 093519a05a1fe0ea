/*
 * Carries out the assign table's keys, the in-place editor of the Pattern column and the row
 * edits: stepping keys, chords and patterns, clearing cells, and copying and pasting rows.
 * handleTableKey picks an action by the key's description and the cursor column, and every key it
 * consumes ends with ensureOneEmptyTrigger, which keeps the empty trigger at the end of the list.
 * Edits hold SongEdit, or the song lock with the model lock inside it. Reads hold the song lock
 * alone. No trigger pointer or count is used after the lock it was read under is let go of. Copy
 * keeps values rather than rows, and paste finds the copied patterns by id before it takes the
 * engine lock.
 */
#include "ui/AssignTable.h"
#include "core/plugin/AppSettings.h"
#include "core/util/TextToInt.h"
#include "ui/LookAndFeel1.h"
#include <array>

namespace
{
    // The model's column ids, so that table and model name the same columns.
    constexpr int keyColumn = AssignSource::keyColumn;
    constexpr int heldKeysColumn = AssignSource::heldKeysColumn;
    constexpr int patternColumn = AssignSource::patternColumn;
    // The height is split into 17 rows; a table 340 pixels tall gets rows of 20 pixels.
    constexpr int rowsPerHeight = 17;
    constexpr int octave = 12;
    constexpr int highestNote = 127;
    /** A trigger steps to patterns up to this index only. */
    constexpr int highestSteppedPattern = 127;

    bool isNote (int note)
    {
        return juce::isPositiveAndNotGreaterThan (note, highestNote);
    }

    // The x of a range is its first column id and getRight its last, both included: x 2 and width
    // 1 cover columns 2 and 3.
    bool coversColumn (juce::Rectangle<int> range, int column)
    {
        return range.getX() <= column && column <= range.getRight();
    }
}

AssignTable::AssignTable (AssignSource& tableModel)
    : BaseTable (tableModel), assignSource (tableModel)
{
    // Ids 2 to 4 follow the "#" column that BaseTable adds as id 1; the widths given here are
    // replaced by layOutColumns.
    auto& columns = getHeader();
    columns.addColumn ("Key", keyColumn, 1, 1);
    columns.addColumn ("Held Keys", heldKeysColumn, 1, 1);
    columns.addColumn ("Pattern", patternColumn, 1, 1);

    minimumWidthColumns = false;
    // One share for each data column, in order; they sum to 100 and apply only while
    // minimumWidthColumns is false.
    columnPercentages = { 16, 42, 42 };
    columns.setStretchToFitActive (true);
    setWantsKeyboardFocus (true);

    // Room for a full chord in each entry, so the addArray in copyTriggers fits without growing.
    for (auto& copied : copiedRows)
        copied.heldNotes.ensureStorageAllocated (Trigger::maxHeldNotes);
}

//==============================================================================
bool AssignTable::handleTableKey (const juce::KeyPress& key, bool&)
{
    const auto description = describeKey (key);
    // The last character after a space, or the only one: "shift + =" yields "=".
    const auto character = juce::String::charToString (getTypedCharacter (description));
    const auto range = assignSource.getSelectionRange();
    const auto column = assignSource.getCurrentColumn();
    auto consumed = true;

    if (description == "return")
    {
        if (column == patternColumn)
            selectCursorTriggerPattern();
        else
            assignSource.toggleMidiCaptureInKeyColumns();
    }
    else if (description == "escape")
    {
        // Escape is taken only while a capture runs; otherwise it goes on to the parents.
        if (getSettings()->midiCaptureActive)
            assignSource.setMidiCapture (false);
        else
            consumed = false;
    }
    else if (description.containsAnyOf ("0123456789"))
    {
        // Function keys take this rule too; their index lies far beyond any pattern list.
        if (column == patternColumn)
        {
            // The key code less '0' is the digit; under one-based numbering '3' stands for index
            // 2.
            setCursorTriggerPattern (patternIndexForNumber (key.getKeyCode() - '0'));
            assignSource.ensureOneEmptyTrigger();
        }
        else
        {
            // Digits outside the Pattern column go on to BaseTable and the parents.
            consumed = false;
        }
    }
    else if (description == "delete" || description == "backspace")
    {
        deleteSelection (range);
    }
    else if (character == "+" || character == "=" || character == "-")
    {
        // Only in the Key, Held Keys and Pattern columns; alt makes a step of 12 for keys and
        // chords.
        if (column >= keyColumn && column <= patternColumn)
            stepSelection (range, character == "-" ? -1 : 1, key.getModifiers().isAltDown());
        else
            consumed = false;
    }
    else if (description == "ctrl + c")
    {
        copyTriggers (range);
    }
    else if (description == "ctrl + v")
    {
        pasteTriggers (column, assignSource.getCurrentRow());
    }
    else if (character != "d")
    {
        // A key that types "d" is consumed and changes nothing but the trailing
        // ensureOneEmptyTrigger; every other unhandled key passes on.
        consumed = false;
    }

    // F2 is left to BaseTable, which opens the cell editor.
    if (description == "f2")
        return false;

    // A key that filled the last empty trigger gets a new empty trigger appended here.
    if (consumed)
        assignSource.ensureOneEmptyTrigger();

    return consumed;
}

// Shown 1 is index 0 when rows are numbered from one, and index 1 when they are numbered from
// zero.
int AssignTable::patternIndexForNumber (int number) const
{
    return getSettings()->gridNumbersFromZero ? number : number - 1;
}

void AssignTable::selectCursorTriggerPattern()
{
    auto& settings = *getSettings();
    const AppSettings::SongLock songLock (settings);
    // The pointer is good only while the song lock is held, so the model lock is nested inside it.
    const auto* trigger = assignSource.getCurrentTrigger();

    if (trigger == nullptr || ! trigger->hasPattern())
        return;

    const AppSettings::ModelLock lock (settings);
    settings.engine.setCurrentPatternIndex (trigger->getPatternIndex(), true);
}

void AssignTable::setCursorTriggerPattern (int index)
{
    // SongEdit holds both the song lock and the engine lock. When the cursor row lies beyond the
    // triggers, nothing changes.
    const AppSettings::SongEdit edit (*getSettings());

    if (auto* trigger = assignSource.getCurrentTrigger())
        trigger->setPatternByIndex (index);
}

//==============================================================================
void AssignTable::deleteSelection (juce::Rectangle<int> range)
{
    auto& song = getSettings()->song;
    // The song lock is held to the end of the method, through the cursor move and
    // ensureOneEmptyTrigger.
    const AppSettings::SongLock songLock (*getSettings());

    {
        const AppSettings::ModelLock lock (*getSettings());
        const auto count = assignSource.getNumTriggers();

        // From the last row up, so that removing a trigger leaves the rows still to visit in place.
        for (int row = range.getBottom(); row >= range.getY(); --row)
        {
            // A selection may reach rows without triggers; those rows are skipped.
            if (! juce::isPositiveAndBelow (row, count))
                continue;

            auto* trigger = song.getTrigger (row);

            if (coversColumn (range, keyColumn))
                trigger->setNote (Trigger::noNote);

            if (coversColumn (range, heldKeysColumn))
                trigger->clearHeldNotes();

            if (coversColumn (range, patternColumn))
                trigger->clearPattern();

            // A trigger left with no key, chord or pattern is removed. Walking bottom-up keeps the
            // rows still to visit at their indices.
            if (trigger->isEmpty())
                song.removeTriggerAt (row);
        }
    }

    // Read again after the removals: with 5 triggers, deleting rows 3 and 4 leaves 3, and a cursor
    // on row 4 moves to row 2.
    const auto count = assignSource.getNumTriggers();

    if (assignSource.getCurrentRow() >= count)
        assignSource.setCursorRow (juce::jmax (0, count - 1));

    assignSource.ensureOneEmptyTrigger();
    assignSource.clearSelection();
}

void AssignTable::stepSelection (juce::Rectangle<int> range, int direction, bool coarse)
{
    // Only the cursor's column is stepped, even when the range spans several columns.
    switch (assignSource.getCurrentColumn())
    {
        case keyColumn:
            stepKeys (range, direction, coarse);
            // A changed key can change the sort order, so the list is sorted again.
            // currentCellChanged ends any running capture.
            assignSource.sortTriggersKeepCursor();
            assignSource.currentCellChanged();
            break;

        case heldKeysColumn:
            // Chords move by 1 semitone, or by 12 with alt.
            stepHeldKeys (range, direction * (coarse ? octave : 1));
            break;

        default:
            stepPatterns (range, direction);
            break;
    }
}

void AssignTable::stepKeys (juce::Rectangle<int> range, int direction, bool coarse)
{
    auto& song = getSettings()->song;
    const AppSettings::SongEdit edit (*getSettings());
    const auto count = assignSource.getNumTriggers();
    const auto step = direction * (coarse ? octave : 1);
    // Negative notes never count as taken.
    const auto isTaken = [&song] (int note) { return note >= 0 && song.findTriggerByNote (note) != nullptr; };

    // Up from the last row, down from the first, so that a row never runs into the next one
    // to be stepped.
    for (int k = 0; k <= range.getHeight(); ++k)
    {
        // For a range over rows 2 to 4, a step up visits 4, 3, 2 and a step down visits 2, 3, 4.
        const auto row = direction > 0 ? range.getBottom() - k : range.getY() + k;

        if (! juce::isPositiveAndBelow (row, count))
            continue;

        // Checked on every row: when the cursor lies beyond the triggers, the whole walk stops.
        const auto* cursorTrigger = assignSource.getCurrentTrigger();

        if (cursorTrigger == nullptr)
            return;

        auto* trigger = song.getTrigger (row);

        // A cursor on a trigger without a key gives the row the next free key from the row above.
        if (cursorTrigger->getNote() == Trigger::noNote)
        {
            // While the cursor's trigger has no key, every row in the range takes this path, not
            // only the cursor row. With 60 above, stepping up, and 61 and 62 taken, the row gets
            // 63.
            const auto above = row > 0 ? song.getTrigger (row - 1)->getNote() : Trigger::noNote;
            auto candidate = above + direction;

            while (isTaken (candidate))
            {
                candidate += direction;

                if (! isNote (candidate))
                {
                    // The search left 0 to 127, so it falls back to the note above. isTaken then
                    // refuses it when that note is a taken note.
                    candidate = above;
                    break;
                }
            }

            if (! isTaken (candidate))
                trigger->setNote (candidate);

            continue;
        }

        const auto next = trigger->getNote() + step;

        // A step that lands on Trigger::noNote ends the walk for the remaining rows too.
        if (next == Trigger::noNote)
            return;

        if (isNote (next) && ! isTaken (next))
        {
            trigger->setNote (next);
            continue;
        }

        // The target is taken or out of range, so the search goes on one note at a time in the
        // step's direction: 60 coarse up, with 72 taken, gives 73.
        auto free = next;

        while (isTaken (free))
        {
            free += direction;

            if (! isNote (free))
            {
                free = next;
                break;
            }
        }

        // No free note was found, so this row and all rows after it stay as they are.
        if (isTaken (free) || free < Trigger::noNote || free > highestNote)
            return;

        trigger->setNote (free);
    }
}

void AssignTable::stepHeldKeys (juce::Rectangle<int> range, int delta)
{
    auto& song = getSettings()->song;
    const AppSettings::SongEdit edit (*getSettings());
    // Clamped to the triggers, so selected rows past the list are left out.
    const auto last = juce::jmin (range.getBottom(), assignSource.getNumTriggers() - 1);

    for (int row = juce::jmax (0, range.getY()); row <= last; ++row)
        song.getTrigger (row)->transposeHeldNotes (delta);
}

void AssignTable::stepPatterns (juce::Rectangle<int> range, int direction)
{
    auto& settings = *getSettings();
    auto& song = settings.song;
    const AppSettings::SongEdit edit (settings);
    const auto last = juce::jmin (range.getBottom(), assignSource.getNumTriggers() - 1);

    for (int row = juce::jmax (0, range.getY()); row <= last; ++row)
    {
        auto* trigger = song.getTrigger (row);

        if (! trigger->hasPattern())
        {
            // A trigger without a pattern takes the engine's current pattern rather than a step.
            trigger->setPatternByIndex (settings.engine.getCurrentPatternIndex());
            continue;
        }

        const auto index = trigger->getPatternIndex() + direction;

        // Steps outside 0 to 127 are dropped: index 0 stepped down stays 0.
        if (juce::isPositiveAndNotGreaterThan (index, highestSteppedPattern))
            trigger->setPatternByIndex (index);
    }
}

void AssignTable::copyTriggers (juce::Rectangle<int> range)
{
    auto& song = getSettings()->song;
    const AppSettings::SongLock lock (*getSettings());
    const auto count = assignSource.getNumTriggers();
    // Remembered even when no row of the range holds a trigger; paste then finds nothing to write.
    copiedRange = range;

    // All 16 entries are rewritten, so rows left over from an earlier, taller copy are cleared.
    for (int k = 0; k < (int) copiedRows.size(); ++k)
    {
        auto& copied = copiedRows[(size_t) k];
        const auto row = range.getY() + k;
        // Heights count inclusively: y 1 with height 2 copies rows 1, 2 and 3.
        copied.hasTrigger = k <= range.getHeight() && juce::isPositiveAndBelow (row, count);
        copied.heldNotes.clearQuick();
        // Cleared first, so a row without a pattern pastes none. Keys are never copied.
        copied.patternId = {};

        if (copied.hasTrigger)
        {
            const auto& trigger = *song.getTrigger (row);
            copied.heldNotes.addArray (trigger.getHeldNotes());
            copied.patternId = trigger.getPatternId();
        }
    }
}

void AssignTable::pasteTriggers (int column, int row)
{
    // x 0 means nothing was copied. A copy that started in Held Keys pastes only with the cursor
    // in Held Keys.
    if (copiedRange.getX() == 0 || column != copiedRange.getX())
        return;

    auto& settings = *getSettings();
    auto& song = settings.song;
    const auto pastesHeldKeys = copiedRange.getX() <= heldKeysColumn && heldKeysColumn <= copiedRange.getRight();
    const auto pastesPatterns = copiedRange.getX() <= patternColumn && patternColumn <= copiedRange.getRight();
    const AppSettings::SongLock songLock (settings);

    // The copied patterns are looked up by id before the engine lock is taken: a pattern deleted
    // since the copy leaves the destination's own.
    std::array<int, AssignSource::maxTriggers> positions;
    // -1 marks rows whose pattern is not set. The ids are looked up under the song lock alone.
    positions.fill (-1);

    for (size_t k = 0; k < copiedRows.size(); ++k)
        if (pastesPatterns && copiedRows[k].hasTrigger && copiedRows[k].patternId.isNotEmpty())
            positions[k] = song.indexOfPatternWithId (copiedRows[k].patternId);

    const AppSettings::ModelLock lock (settings);
    const auto count = assignSource.getNumTriggers();

    // The height is inclusive, as in copyTriggers, and capped at the 16 entries.
    for (int k = 0; k <= copiedRange.getHeight() && k < (int) copiedRows.size(); ++k)
    {
        const auto& copied = copiedRows[(size_t) k];
        const auto to = row + k;

        // Paste never appends: rows past the triggers, and rows copied without a trigger, are
        // skipped.
        if (! copied.hasTrigger || ! juce::isPositiveAndBelow (to, count))
            continue;

        auto* destination = song.getTrigger (to);

        if (pastesHeldKeys)
            destination->setHeldNotes (copied.heldNotes);

        if (positions[(size_t) k] >= 0)
            destination->setPatternByIndex (positions[(size_t) k]);
    }
}

//==============================================================================
bool AssignTable::isNumpadEnabled()
{
    // When this is false, BaseTable::keyPressed hands number-pad keys on without handling them.
    return getSettings()->useNumpad;
}

void AssignTable::colourCellEditor (juce::TextEditor& editor)
{
    if (assignSource.getCurrentColumn() != patternColumn)
        return;

    // Only the Pattern column's editor is coloured, as only that column opens one.
    editor.setColour (juce::TextEditor::backgroundColourId, assignSource.getLookAndFeel().gridStartOffset);
    editor.setColour (juce::CaretComponent::caretColourId, juce::Colours::black);
}

bool AssignTable::canEditCurrentCell()
{
    // The song lock guards the cursor trigger, which a restore may replace.
    const AppSettings::SongLock lock (*getSettings());
    return assignSource.getCurrentColumn() == patternColumn && assignSource.getCurrentTrigger() != nullptr;
}

juce::String AssignTable::getCellEditText()
{
    const AppSettings::SongLock lock (*getSettings());
    const auto* trigger = assignSource.getCurrentTrigger();

    if (assignSource.getCurrentColumn() != patternColumn || trigger == nullptr || ! trigger->hasPattern())
        return {};

    // Under one-based numbering index 4 shows as "5". The text is empty when the trigger has no
    // pattern.
    return juce::String (trigger->getPatternIndex() + (getSettings()->gridNumbersFromZero ? 0 : 1));
}

bool AssignTable::applyCellEditText (const juce::String& text, int column, int)
{
    // Empty or non-digit text stores nothing and reports a refusal.
    if (column != patternColumn || text.isEmpty() || ! text.containsOnly ("0123456789"))
        return false;

    // Any number of digits: a number too large for an int saturates, and no pattern has its index.
    const auto index = patternIndexForNumber (leadingInt (text));
    auto stored = false;

    {
        const AppSettings::SongEdit edit (*getSettings());

        if (auto* trigger = assignSource.getCurrentTrigger())
            stored = trigger->setPatternByIndex (index);
    }

    // Runs once the edit locks are let go of, as in handleTableKey.
    assignSource.ensureOneEmptyTrigger();
    return stored;
}

juce::String AssignTable::getCellEditCharacterRegex (int column, int)
{
    // An empty expression matches no character.
    return column == patternColumn ? "[0-9]+" : "";
}

//==============================================================================
void AssignTable::mouseDoubleClick (const juce::MouseEvent& event)
{
    // The first click of the two has put the cursor where the double click lands.
    const auto column = assignSource.getCurrentColumn();

    // Toggled by the settings flag, so a double click also ends a capture that was already
    // running.
    if (column == keyColumn || column == heldKeysColumn)
        assignSource.setMidiCapture (! getSettings()->midiCaptureActive);
    else
        BaseTable::mouseDoubleClick (event);
}

void AssignTable::focusLost (FocusChangeType cause)
{
    BaseTable::focusLost (cause);
    // BaseTable repaints the cursor row first. Losing the focus then ends any capture, as the
    // model's comment requires.
    assignSource.setMidiCapture (false);
}

void AssignTable::resized()
{
    // At least one pixel, so a very short table still gets rows.
    setRowHeight (juce::jmax (1, getHeight() / rowsPerHeight));
    // The row height is set first, so that BaseTable's layout and followCellEditor see the new
    // rows.
    BaseTable::resized();
}
