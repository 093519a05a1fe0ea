// The commands of the pattern grid. Each holds the song lock for its whole run and works on the
// current pattern looked up once under it; one that changes cells holds the engine lock for the
// change (LockedCurrentPattern, or a CellChange after what it allocates) and records exactly one
// undo snapshot (ScopedUndoSnapshot), however many cells it changes. The commands that walk a
// selection skip the note columns that the narrow layout hides.

#include "ui/PatternTable.h"
#include "ui/LockedCurrentPattern.h"
#include "ui/ScopedUndoSnapshot.h"
#include <cmath>
#include <optional>

namespace
{
    // The highest row index any pattern can have; commands that must also stay inside a shorter
    // pattern check its getNumRows as well.
    constexpr int lastRow = Pattern::numRows - 1;
    constexpr int maxNoteIndex = NoteColumn::maxNoteIndex;

    // Inclusive on both ends; pasteInto, eventFillSelection and insertTransposeProgression use it
    // to tell note cells from value cells.
    bool isNoteColumn (int column)
    {
        return column >= PatternRow::firstNoteColumn && column <= PatternRow::lastNoteColumn;
    }

    bool isValueColumn (int column)
    {
        return column >= PatternRow::gateColumn && column <= PatternRow::ccColumn;
    }

    // Grid columns are offset from cell indices by firstNoteColumn; the caller must pass a note
    // column, since no check is made here.
    NoteColumn& cellOf (PatternRow& row, int column)
    {
        return row.getCell (column - PatternRow::firstNoteColumn);
    }

    /** The selection's rows that the pattern has. */
    juce::Range<int> rowsOf (const Pattern& pattern, juce::Rectangle<int> selection)
    {
        // Selections are inclusive (getBottom is the last selected row), so the result is
        // half-open: y 2 with height 3 in a 4-row pattern gives rows 2 and 3, and a selection
        // starting above row 0 is clipped to it.
        return { juce::jmax (0, selection.getY()), juce::jmin (selection.getBottom(), pattern.getNumRows() - 1) + 1 };
    }
}

//==============================================================================
juce::Array<int> PatternTable::getShownColumns (juce::Rectangle<int> selection) const
{
    // Walks from getX to getRight inclusive and keeps only the columns the source shows, left to
    // right; copyFrom stores this list so a paste maps the columns that were visible at copy time.
    juce::Array<int> columns;

    for (int column = selection.getX(); column <= selection.getRight(); ++column)
        if (getSource().isColumnShown (column))
            columns.add (column);

    return columns;
}

int PatternTable::getShownColumnFrom (int column) const
{
    // Returns the column itself when it is shown; when no shown column follows, the loop stops at
    // getNumColumns() + 1.
    const auto lastColumn = getSource().getNumColumns();

    while (column <= lastColumn && ! getSource().isColumnShown (column))
        ++column;

    return column;
}

//==============================================================================
void PatternTable::copyFrom (const Pattern& pattern, juce::Rectangle<int> selection)
{
    // The whole pattern is copied, not just the selection; clipboardArea says which rows and
    // clipboardColumns which columns pasteInto reads from it.
    clipboardPattern = std::make_unique<Pattern> (pattern);
    clipboardArea = selection;
    clipboardColumns = getShownColumns (selection);
}

void PatternTable::copySelection (juce::Rectangle<int> selection)
{
    const CurrentPatternRead current (getSettings());
    copyFrom (current.pattern, selection);
}

void PatternTable::cutSelection (juce::Rectangle<int> selection)
{
    const CurrentPatternRead current (getSettings());
    copyFrom (current.pattern, selection);
    // copyFrom runs first so the clipboard holds the cells before they are cleared, and so its
    // allocation happens before CellChange takes the engine lock.
    const CellChange change (getSettings(), current.pattern);
    const ScopedUndoSnapshot undoStep (getSettings().song, current.pattern);
    clearIn (current.pattern, selection);
}

void PatternTable::clearIn (Pattern& pattern, juce::Rectangle<int> selection) const
{
    // Only shown columns are reset; cells in hidden columns inside the selection keep their
    // values.
    const auto rows = rowsOf (pattern, selection);

    for (int row = rows.getStart(); row < rows.getEnd(); ++row)
        for (int column = selection.getX(); column <= selection.getRight(); ++column)
            if (getSource().isColumnShown (column))
                pattern.getRow (row)->resetValue (column);
}

void PatternTable::clearCells (juce::Rectangle<int> selection)
{
    const LockedCurrentPattern current (getSettings());
    const ScopedUndoSnapshot undoStep (getSettings().song, current.pattern);
    clearIn (current.pattern, selection);
}

//==============================================================================
void PatternTable::paste (int firstColumn, int firstRow)
{
    // Returns before taking any lock or undo snapshot, so with nothing copied, or a clipboard area
    // starting at column 0, nothing is recorded.
    if (clipboardArea.getX() == 0 || clipboardPattern == nullptr)
        return;

    const LockedCurrentPattern current (getSettings());
    const ScopedUndoSnapshot undoStep (getSettings().song, current.pattern);
    pasteInto (current.pattern, firstColumn, firstRow);
}

void PatternTable::pasteInto (Pattern& pattern, int firstColumn, int firstRow)
{
    // Checked again because duplicateSelection calls pasteInto directly.
    if (clipboardArea.getX() == 0 || clipboardPattern == nullptr)
        return;

    const auto area = clipboardArea;
    const auto& from = clipboardPattern->getRows();

    for (int sourceRow = area.getY(); sourceRow <= area.getBottom(); ++sourceRow)
    {
        // Target rows follow the clipboard's row offsets: an area of rows 4 to 6 pasted at row 10
        // writes rows 10, 11 and 12.
        const auto row = firstRow + sourceRow - area.getY();

        // Stops at the first row past the grid, past this pattern's rows or past the copied
        // pattern's rows, so the tail of a block that would overflow is dropped.
        if (row > lastRow || row >= pattern.getNumRows() || ! juce::isPositiveAndBelow (sourceRow, from.size()))
            break;

        auto& to = *pattern.getRow (row);
        const auto& source = *from.getUnchecked (sourceRow);
        // The target column restarts on each row at the first shown column from firstColumn.
        auto column = getShownColumnFrom (firstColumn);

        // A note cell lands in whatever shown note column comes next; a value cell only in its
        // own column.
        for (const auto sourceColumn : clipboardColumns)
        {
            const auto noteCell = isNoteColumn (sourceColumn) && isNoteColumn (column);

            // A skipped clipboard column leaves the target column where it is, so the next
            // clipboard column is tried against the same target.
            if (! noteCell && sourceColumn != column)
                continue;

            // A controller value is read for the clipboard's lane and written for this one's.
            to.setValue (column, source.getValue (sourceColumn, false), false);

            // Note cells also carry the value read and written with the flag true; value cells
            // only the one with false.
            if (noteCell)
                to.setValue (column, source.getValue (sourceColumn, true), true);

            // Advances only after a write, passing over hidden target columns.
            column = getShownColumnFrom (column + 1);
        }
    }
}

//==============================================================================
bool PatternTable::duplicateSelection (juce::Rectangle<int> selection, bool toEnd)
{
    // The number of rows in the selection, since getBottom is its last row; copies are stacked
    // this far apart, starting right below it.
    const auto height = selection.getHeight() + 1;
    const auto firstRow = selection.getBottom() + 1;

    {
        const CurrentPatternRead current (getSettings());
        // Replaces the clipboard with the selection, before CellChange so the allocation stays
        // outside the engine lock.
        copyFrom (current.pattern, selection);
        const CellChange change (getSettings(), current.pattern);
        const ScopedUndoSnapshot undoStep (getSettings().song, current.pattern);

        // With toEnd, a selection of rows 0 to 3 is pasted at rows 4, 8, 12 and so on while the
        // start row is inside the grid, and pasteInto cuts the last copy short; without toEnd only
        // the copy at firstRow is made.
        for (auto row = firstRow; row <= lastRow; row += height)
        {
            pasteInto (current.pattern, selection.getX(), row);

            if (! toEnd)
                break;
        }
    }

    // Raised after the block has ended, so the locks are released first, and raised even when
    // nothing could be pasted.
    getSettings().uiSync.raise (UiSync::cursorColumnChanged);

    // A selection ending on the last row leaves no room: nothing was pasted and the selection
    // stays as it is.
    if (firstRow > lastRow)
        return false;

    if (! toEnd)
        selectDuplicatedBlock (selection, firstRow);

    return true;
}

void PatternTable::selectDuplicatedBlock (juce::Rectangle<int> selection, int firstRow)
{
    auto& source = getSource();
    // Example: rows 2 to 5 (height 3) duplicated from firstRow 6 select rows 6 to 9; a block
    // running past the grid is clipped to the last row.
    const auto lastBlockRow = juce::jmin (firstRow + selection.getHeight(), lastRow);
    const auto cursorOnFirstRow = source.getCurrentRow() == selection.getY();

    // The cursor keeps its end of the block; the anchor takes the opposite corner.
    source.selectRange (selection.getX(), cursorOnFirstRow ? firstRow : lastBlockRow,
                        selection.getRight(), cursorOnFirstRow ? lastBlockRow : firstRow);
}

//==============================================================================
void PatternTable::valueRamp (juce::Rectangle<int> selection)
{
    const auto column = selection.getX();
    const auto span = selection.getHeight();
    const auto first = selection.getY();
    const auto last = selection.getBottom();

    // Needs a single value column (width 0) with at least three rows inside the grid; any other
    // selection returns before locking, so no undo step is recorded.
    if (selection.getWidth() != 0 || ! isValueColumn (column) || span < 2 || first < 0 || last > lastRow)
        return;

    const LockedCurrentPattern current (getSettings());
    const ScopedUndoSnapshot undoStep (getSettings().song, current.pattern);
    const auto& rows = current.pattern.getRows();
    // Only the endpoint rows are read; the rows strictly between them are overwritten.
    const auto b = rows.getUnchecked (first)->getValue (column, false);
    const auto c = rows.getUnchecked (last)->getValue (column, false);

    // Single precision, rounded to the nearest whole number with ties to even; a falling line is
    // drawn from its low end upwards.
    const auto step = (float) std::abs (c - b) / (float) span;
    auto value = (float) juce::jmin (b, c);

    // Example: rows 0 to 4 holding 10 and 30 give step 5, so rows 1, 2 and 3 get 15, 20 and 25;
    // with 30 and 10 instead, the same values go to rows 3, 2 and 1. Equal ends fill the gap with
    // that value.
    for (int k = 1; k < span; ++k)
    {
        value += step;
        const auto row = b < c ? first + k : last - k;
        rows.getUnchecked (row)->setValue (column, (int) std::nearbyint (value), false);
    }
}

void PatternTable::legatoLength (juce::Rectangle<int> selection)
{
    const auto defaultGate = getSettings().defaultGate;
    const LockedCurrentPattern current (getSettings());
    const ScopedUndoSnapshot undoStep (getSettings().song, current.pattern);
    const auto& rows = current.pattern.getRows();
    // Only note columns inside the selection are looked at, and holdsNote ignores hidden ones; a
    // row is a note row when any such cell has a note index above 0.
    const auto firstColumn = juce::jmax (selection.getX(), (int) PatternRow::firstNoteColumn);
    const auto lastColumn = juce::jmin (selection.getRight(), (int) PatternRow::lastNoteColumn);
    const auto holdsNote = [&] (const PatternRow& row)
    {
        for (int column = firstColumn; column <= lastColumn; ++column)
            if (getSource().isColumnShown (column) && row.getCell (column - PatternRow::firstNoteColumn).getNoteIndex() > 0)
                return true;

        return false;
    };
    const auto range = rowsOf (current.pattern, selection);
    const auto end = range.getEnd() - 1;
    constexpr int none = -1;
    auto previous = none;
    auto next = none;

    // Each note row's gate becomes the distance to the next note row, 100 per row, plus that row's
    // effective start offset; rows after a note row are first given defaultGate. Example, rows 0
    // to 7 with notes on 0 and 3: row 0 gets 300 plus row 3's offset, row 3 gets 500 (up to the
    // row below the selection), rows 1, 2, 4, 5 and 6 get defaultGate and row 7 keeps its gate.
    for (int row = range.getStart(); row < range.getEnd(); ++row)
    {
        if (holdsNote (*rows.getUnchecked (row)))
        {
            if (previous == none)
                previous = row;
            else
                next = row;
        }

        // The row just below the selection counts as a note row.
        if (next == none && row == end)
            next = end + 1;

        if (previous == none)
            continue;

        if (next == none)
        {
            rows.getUnchecked (row)->setGate (defaultGate);
            continue;
        }

        // For the row below the selection nothing is read and no offset is added.
        const auto nextOffset = next <= end ? rows.getUnchecked (next)->getEffectiveStartOffset() : 0;
        rows.getUnchecked (previous)->setGate ((next - previous) * 100 + nextOffset);

        // A note on the last selected row has no next note row inside the selection, so it gets
        // defaultGate instead of a length.
        if (next == end)
            rows.getUnchecked (end)->setGate (defaultGate);

        previous = next;
        next = none;
    }
}

void PatternTable::eventFillSelection (juce::Rectangle<int> selection)
{
    const LockedCurrentPattern current (getSettings());
    const ScopedUndoSnapshot undoStep (getSettings().song, current.pattern);
    const auto firstColumn = selection.getX();

    // Only a selection starting in a note column is filled.
    if (! isNoteColumn (firstColumn))
        return;

    const auto& rows = current.pattern.getRows();
    const auto range = rowsOf (current.pattern, selection);
    // Indices above maxNoteIndex are skipped but the count goes on, so cells past the limit keep
    // their notes.
    const auto fill = [] (NoteColumn& cell, int index)
    {
        if (index <= maxNoteIndex)
            cell.setNoteIndex (index);
    };

    // A selection wider than one column fills across each row; a single column fills downwards.
    if (selection.getWidth() > 0)
    {
        const auto lastColumn = juce::jmin (selection.getRight(), (int) PatternRow::lastNoteColumn);

        for (int row = range.getStart(); row < range.getEnd(); ++row)
        {
            auto& cells = *rows.getUnchecked (row);
            // Per row, the following shown note columns get the first column's index plus 1, 2 and
            // so on, e.g. 3 across three shown columns gives 3, 4, 5; a row whose first cell has
            // index 0 is left alone.
            auto index = cellOf (cells, firstColumn).getNoteIndex();

            if (index > 0)
                for (auto column = getShownColumnFrom (firstColumn + 1); column <= lastColumn;
                     column = getShownColumnFrom (column + 1))
                    fill (cellOf (cells, column), ++index);
        }

        return;
    }

    // Needed because the vertical fill reads the range's first row.
    if (range.isEmpty())
        return;

    // Each row below gets the first row's index plus its distance from it: 2 at the top gives 3,
    // 4, 5 beneath.
    const auto start = cellOf (*rows.getUnchecked (range.getStart()), firstColumn).getNoteIndex();

    if (start > 0)
        for (int row = range.getStart() + 1; row < range.getEnd(); ++row)
            fill (cellOf (*rows.getUnchecked (row), firstColumn), start + row - range.getStart());
}

void PatternTable::insertTransposeProgression (int column, int row)
{
    // Checked against the grid before any work; the pattern's own row count is checked once its
    // lock is held.
    if (! isNoteColumn (column) || ! juce::isPositiveAndBelow (row, Pattern::numRows))
        return;

    // The audio thread refills the last pressed chord in place: a copy, taken under the engine
    // lock into room made before it.
    std::vector<int> chord;
    chord.reserve (ArpEngine::heldNoteCapacity);

    {
        const AppSettings::ModelLock lock (getSettings());
        chord = getSettings().engine.savedHeldNotes[0];
    }

    const LockedCurrentPattern current (getSettings());

    if (row >= current.pattern.getNumRows())
        return;

    const ScopedUndoSnapshot undoStep (getSettings().song, current.pattern);
    auto& target = *current.pattern.getRow (row);

    // An empty target cell is given index 1 so the chord's cells share a non-zero index.
    if (cellOf (target, column).getNoteIndex() == 0)
        cellOf (target, column).setNoteIndex (1);

    const auto index = cellOf (target, column).getNoteIndex();
    auto cellColumn = column;
    std::optional<int> firstNote;

    // Negative entries are skipped; each other note takes the next shown note column from column
    // on, with the target's index and its distance from the first note as transpose, e.g. 60, -1,
    // 64, 67 gives 0, 4 and 7 in three columns.
    for (const auto note : chord)
    {
        if (note < 0)
            continue;

        // Notes beyond the last note column are dropped.
        if (cellColumn > PatternRow::lastNoteColumn)
            break;

        if (! firstNote)
            firstNote = note;

        auto& cell = cellOf (target, cellColumn);
        cellColumn = getShownColumnFrom (cellColumn + 1);
        cell.setNoteIndex (index);
        cell.setTranspose (note - *firstNote);
    }
}

//==============================================================================
void PatternTable::insertRow (int row)
{
    // Declared before the lookup so the row insertRow hands back is destroyed only after the
    // snapshot, engine lock and read have ended.
    std::unique_ptr<PatternRow> removed;
    const CurrentPatternRead current (getSettings());

    if (! juce::isPositiveAndBelow (row, current.pattern.getNumRows()))
        return;

    // Allocated before CellChange takes the engine lock.
    auto inserted = std::make_unique<PatternRow> (current.pattern);
    const CellChange change (getSettings(), current.pattern);
    const ScopedUndoSnapshot undoStep (getSettings().song, current.pattern);
    removed = current.pattern.insertRow (row, std::move (inserted));
}

void PatternTable::deleteRow (int row)
{
    // As in insertRow, removed outlives the locks.
    std::unique_ptr<PatternRow> removed;
    const CurrentPatternRead current (getSettings());

    if (! juce::isPositiveAndBelow (row, current.pattern.getNumRows()))
        return;

    // The row given to removeRow is allocated here, outside the engine lock.
    auto added = std::make_unique<PatternRow> (current.pattern);
    const CellChange change (getSettings(), current.pattern);
    const ScopedUndoSnapshot undoStep (getSettings().song, current.pattern);
    removed = current.pattern.removeRow (row, std::move (added));
}

void PatternTable::rotateRows (bool up)
{
    const LockedCurrentPattern current (getSettings());
    const auto last = current.pattern.getNumRows() - 1;
    const ScopedUndoSnapshot undoStep (getSettings().song, current.pattern);
    // Up moves the first row to the end, down moves the last row to the top.
    current.pattern.moveRow (up ? 0 : last, up ? last : 0);
}

//==============================================================================
void PatternTable::stepValues (juce::Rectangle<int> selection, bool up, bool ctrl, bool alt)
{
    auto& source = getSource();
    // The cursor's column, not the selection's, picks the mode; it is read before the lock.
    const auto noteColumn = source.isCursorInNoteColumn();
    const auto direction = up ? 1 : -1;
    const LockedCurrentPattern current (getSettings());
    const ScopedUndoSnapshot undoStep (getSettings().song, current.pattern);

    if (noteColumn)
    {
        // Fine steps in both transpose modes: a coarse step in a selection would leave every
        // untransposed cell as it is.
        const auto transpose = ctrl || alt;
        source.forEachSelectedCell (current.pattern, selection, direction * (alt ? 12 : 1), false, transpose);
    }
    else if (alt)
    {
        source.adjustSelectionValues (current.pattern, up, ! ctrl);
    }
    else
    {
        source.forEachSelectedCell (current.pattern, selection, direction, ! ctrl, false);
    }
}

void PatternTable::toggleLengthAdjustment()
{
    const LockedCurrentPattern current (getSettings());
    // Takes no undo snapshot.
    current.pattern.setAdjustNoteLengthForOffsets (! current.pattern.getAdjustNoteLengthForOffsets());
}

void PatternTable::undo()
{
    const AppSettings::SongLock lock (getSettings());
    getSettings().song.undo();
}

void PatternTable::redo()
{
    const AppSettings::SongLock lock (getSettings());
    getSettings().song.redo();
}
