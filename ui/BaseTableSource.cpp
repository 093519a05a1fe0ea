/*
 * Holds the cursor cell and the range-selection anchor of a table and does the shared moving,
 * selecting and painting for it. The stored cursor and anchor can lie outside the table once it
 * loses rows or columns, so readers go through getCurrentRow, getCurrentColumn and
 * getSelectionRange, which clamp them. The column count, focus, scrolling and the cell editor come
 * from the served BaseTable. canEditCell answers false while that editor shows, so cursor moves,
 * jumps and clicks that check it do nothing until the editor closes. Painting takes its colours
 * from the look-and-feel, and each column's font height is measured on row 0 and reused by the
 * other rows.
 */
#include "ui/BaseTableSource.h"
#include "core/model/Pattern.h"
#include "core/plugin/AppSettings.h"
#include "ui/BaseTable.h"
#include "ui/ColourMaths.h"
#include "ui/LookAndFeel1.h"
#include <cmath>

namespace
{
    // Values of getRowState, which paintRowBackground and getCellTextColour switch on; the base
    // getRowState gives plainRow, so by default every row paints as plain.
    enum RowState
    {
        plainRow = 0,
        markedRow = 1,
        cursorRowState = 2,
        playingRow = 3
    };

    /** The cursor row of a table without the keyboard focus: the marked rows' hue and
        saturation, dark and opaque, so that it still stands out. */
    juce::Colour unfocusedCursorRowColour (juce::Colour highlight)
    {
        // Brightness is fixed at 0.2; a highlight with zero alpha stays invisible instead of
        // turning opaque.
        return juce::Colour (highlight.getHue(), highlight.getSaturation(), 0.2f,
                             highlight.isTransparent() ? 0.0f : 1.0f);
    }

    /** target moved into first .. last, counting on from the other end. */
    int wrapRow (int target, int first, int last)
    {
        const auto span = last - first + 1;

        // Span is below 1 when last is below first, as with an empty table where getLastEnabledRow
        // gives -1.
        if (span < 1)
            return first;

        // The second modulo keeps the result non-negative, since % keeps the sign of a negative
        // target. With rows 0 .. 63 (span 64), target -1 gives 63 and target 66 gives 2.
        return first + ((target - first) % span + span) % span;
    }
}

BaseTableSource::BaseTableSource (AppSettings* owner, BaseTable* tableToServe)
    : settings (owner), table (tableToServe)
{
}

BaseTableSource::~BaseTableSource() = default;

//==============================================================================
int BaseTableSource::getRowState (int, bool)                      { return plainRow; }
bool BaseTableSource::isCellDisabled (int, int)                   { return false; }
bool BaseTableSource::isRowDisabled (int)                         { return false; }
bool BaseTableSource::allowsEditingDisabledRows()                 { return false; }
bool BaseTableSource::showsRowNumbers()                           { return true; }
bool BaseTableSource::highlightsRows()                            { return true; }
void BaseTableSource::currentCellChanged()                        {}
bool BaseTableSource::isWrappingEnabled()                         { return false; }
bool BaseTableSource::allowsRangeSelection()                      { return true; }
int BaseTableSource::getLineMoveIncrement()                       { return 1; }
void BaseTableSource::wrapToPreviousPattern()                     {}
void BaseTableSource::wrapToNextPattern()                         {}
void BaseTableSource::beginPaint()                                 {}
void BaseTableSource::endPaint()                                   {}
void BaseTableSource::paintCellContent (juce::Graphics&, int, int, int, int, juce::Colour, bool) {}
bool BaseTableSource::areRowNumbersFromZero()                     { return false; }
int BaseTableSource::getColumnTextWidthInChars (int)              { return 5; }
void BaseTableSource::showPopupMenu()                             {}
bool BaseTableSource::drawsGridLines()                            { return true; }
bool BaseTableSource::drawsSelection()                            { return true; }
bool BaseTableSource::drawsCursorCell()                           { return true; }
bool BaseTableSource::showsHeader()                               { return false; }

bool BaseTableSource::canEditCell (int row, int)
{
    // While the editor shows, no cell counts as editable, which also blocks setCursorRow,
    // setCursorColumn, moveCursorColumn and the jumps below.
    if (table->isCellEditorVisible())
        return false;

    return allowsEditingDisabledRows() || ! isRowDisabled (row);
}

//==============================================================================
int BaseTableSource::getCurrentRow()
{
    // A cursor row past the end, after the table lost rows, reads as the last enabled row; a
    // negative one, such as an unset -1, reads as the first enabled row.
    if (juce::isPositiveAndBelow (cursorRow, getNumRows()))
        return cursorRow;

    return cursorRow < 0 ? getFirstEnabledRow() : getLastEnabledRow();
}

int BaseTableSource::getCurrentColumn()
{
    // An unset column reads as 1. With no columns at all the result is 0, since jmin then takes
    // the count.
    if (cursorColumn < 1)
        return 1;

    return juce::jmin (cursorColumn, getNumColumns());
}

int BaseTableSource::getFirstEnabledRow()
{
    if (allowsEditingDisabledRows())
        return 0;

    // Gives 0 when there are no rows or every row is disabled.
    for (int row = 0; row < getNumRows(); ++row)
        if (! isRowDisabled (row))
            return row;

    return 0;
}

int BaseTableSource::getLastEnabledRow()
{
    const auto rows = getNumRows();

    if (rows < 1)
        return -1;

    if (allowsEditingDisabledRows())
        return rows - 1;

    // The loop stops above row 0, so row 0 is the fallback whether or not it is enabled.
    for (int row = rows - 1; row > 0; --row)
        if (! isRowDisabled (row))
            return row;

    return 0;
}

bool BaseTableSource::isCursorCell (int column, int row)
{
    return column == getCurrentColumn() && row == getCurrentRow();
}

bool BaseTableSource::isCursorInNoteColumn()
{
    const auto column = getCurrentColumn();
    // Tests the stored cursorColumn, so an unset cursor, which getCurrentColumn reports as column
    // 1, never counts as being in a note column.
    return cursorColumn >= 1 && column >= PatternRow::firstNoteColumn && column <= PatternRow::lastNoteColumn;
}

int BaseTableSource::getNumColumns()
{
    // Counts hidden columns too, so column ids run 1 .. this count whatever is shown.
    return table->getHeader().getNumColumns (false);
}

bool BaseTableSource::isColumnShown (int column)
{
    return table->getHeader().isColumnVisible (column);
}

int BaseTableSource::getFirstDataColumn()
{
    return showsRowNumbers() ? 2 : 1;
}

juce::Rectangle<int> BaseTableSource::getSelectionRange()
{
    const auto column = getCurrentColumn();
    const auto row = getCurrentRow();

    // A -1 anchor is filled here with the cursor cell, so this reader also writes the anchor.
    if (anchorColumn == -1)
        anchorColumn = column;

    if (anchorRow == -1)
        anchorRow = row;

    // Stored positions may lie beyond the table (a drag below the last row, a table that lost
    // rows): every range handed out lies inside it.
    const auto firstColumn = getFirstDataColumn();
    const auto lastColumn = getNumColumns();
    const auto lastRow = getNumRows() - 1;
    const auto clampColumn = [&] (int c) { return juce::jmax (firstColumn, juce::jmin (c, lastColumn)); };
    const auto clampRow = [&] (int r) { return juce::jmax (0, juce::jmin (r, lastRow)); };

    const auto cursorCell = juce::Point<int> (clampColumn (column), clampRow (row));

    // An anchor left over from an earlier selection is never drawn, so it selects nothing.
    if (! selecting)
        return { cursorCell.x, cursorCell.y, 0, 0 };

    const auto anchorCell = juce::Point<int> (clampColumn (anchorColumn), clampRow (anchorRow));
    // Width and height are spans, not counts: cursor (5, 10) with anchor (3, 12) gives x 3, y 10,
    // width 2, height 2, and a single cell has width 0, which is why isCellInSelection compares
    // with <= against getRight and getBottom.
    return { juce::jmin (cursorCell.x, anchorCell.x), juce::jmin (cursorCell.y, anchorCell.y),
             std::abs (cursorCell.x - anchorCell.x), std::abs (cursorCell.y - anchorCell.y) };
}

bool BaseTableSource::isCellInSelection (int row, int column)
{
    const auto range = getSelectionRange();
    return column >= range.getX() && column <= range.getRight() && row >= range.getY() && row <= range.getBottom();
}

bool BaseTableSource::hasRangeSelection()
{
    const auto range = getSelectionRange();
    return range.getWidth() > 0 || range.getHeight() > 0;
}

LookAndFeel1& BaseTableSource::getLookAndFeel()
{
    // A look-and-feel set on the table or a parent is this instance's; the process default may
    // belong to another instance, so without one the model root's own is used.
    auto& chosen = table->getLookAndFeel();

    // Fails over to the settings' look-and-feel when the chosen one is not a LookAndFeel1.
    if (&chosen != &juce::LookAndFeel::getDefaultLookAndFeel())
        if (auto* own = dynamic_cast<LookAndFeel1*> (&chosen))
            return *own;

    return settings->lookAndFeel;
}

bool BaseTableSource::tableHasFocus() const
{
    // true counts focus held by a child, such as the open cell editor.
    return table->hasKeyboardFocus (true);
}

//==============================================================================
void BaseTableSource::setCursorRow (int row)
{
    const auto rows = getNumRows();

    // An empty table leaves the cursor where it is.
    if (rows < 1)
        return;

    const auto oldRow = cursorRow;
    const auto column = getCurrentColumn();
    row = juce::jlimit (0, rows - 1, row);
    // The search for an editable row goes on in the direction of travel; when it leaves the table,
    // the cursor does not move at all.
    const auto step = row > oldRow ? 1 : -1;

    while (! canEditCell (row, column))
    {
        row += step;

        if (! juce::isPositiveAndBelow (row, rows))
            return;
    }

    if (row == cursorRow)
        return;

    cursorRow = row;

    // Scrolls to a row 8 beyond the cursor going down, 7 before it going up, clamped: in 64 rows,
    // moving down to row 60 asks for row 63.
    if (table->keepsCursorRowVisible())
        table->scrollToEnsureRowIsOnscreen (juce::jlimit (0, rows - 1, row > oldRow ? row + 8 : row - 7));

    currentCellChanged();
}

void BaseTableSource::setCursorColumn (int column)
{
    // Clamped to 1 .. column count, at least 1; a column not editable on the current row is
    // refused without notice.
    column = juce::jlimit (1, juce::jmax (1, getNumColumns()), column);

    if (column != cursorColumn && canEditCell (getCurrentRow(), column))
    {
        cursorColumn = column;
        currentCellChanged();
    }
}

int BaseTableSource::getWrappedColumn (int column, int delta)
{
    const auto first = getFirstDataColumn();
    const auto last = getNumColumns();

    // Only the sign of delta counts. With data columns 2 .. 10, column 2 going left gives 10 when
    // wrapping and 2 otherwise; an unchanged column tells moveCursorColumn it hit the edge.
    if (delta < 0)
        return column <= first ? (isWrappingEnabled() ? last : first) : column - 1;

    return column >= last ? (isWrappingEnabled() ? first : last) : column + 1;
}

void BaseTableSource::moveCursorColumn (int delta)
{
    const auto row = getCurrentRow();
    auto column = getCurrentColumn();

    // Fills the anchor before the move, so a selection starts at the cell the cursor leaves.
    if (selecting && anchorColumn == -1)
        anchorColumn = column;

    // Hidden columns are skipped; the walk ends at an edge, and never lands on a hidden column.
    for (int steps = getNumColumns(); --steps >= 0;)
    {
        const auto target = getWrappedColumn (column, delta);

        if (target == column || ! canEditCell (row, target))
            return;

        column = target;

        if (table->getHeader().isColumnVisible (column))
        {
            setCursorColumn (column);
            return;
        }
    }
}

void BaseTableSource::moveCursorRow (int delta)
{
    const auto current = getCurrentRow();

    if (selecting && anchorRow == -1)
        anchorRow = current;

    // Rows wrap only when both the model and the settings allow it.
    const auto wrapping = isWrappingEnabled() && settings->gridWrapping;
    auto target = current + delta;

    // Past the top without wrapping the cursor stops at the first enabled row; past the bottom it
    // stays where it was. When wrapping, the neighbouring pattern is taken first, and the ends are
    // read again afterwards, so the wrap happens inside the new pattern's rows.
    if (target < getFirstEnabledRow())
    {
        if (wrapping)
        {
            wrapToPreviousPattern();
            target = wrapRow (target, getFirstEnabledRow(), getLastEnabledRow());
        }
        else
        {
            target = getFirstEnabledRow();
        }
    }
    else if (target > getLastEnabledRow())
    {
        if (wrapping)
        {
            wrapToNextPattern();
            target = wrapRow (target, getFirstEnabledRow(), getLastEnabledRow());
        }
        else
        {
            target = current;
        }
    }

    setCursorRow (target);
}

void BaseTableSource::moveCursorLeft()      { moveCursorColumn (-1); }
void BaseTableSource::moveCursorRight()     { moveCursorColumn (1); }
void BaseTableSource::moveCursorUp()        { moveCursorRow (-1); }

void BaseTableSource::advanceAfterEntry (bool singleRow)
{
    // A single-row entry moves down one row; otherwise the model's line increment is used.
    moveCursorRow (singleRow ? 1 : getLineMoveIncrement());
}

void BaseTableSource::goToFirstRow (bool firstEnabled)
{
    const auto target = firstEnabled ? getFirstEnabledRow() : 0;

    if (! canEditCell (target, getCurrentColumn()))
        return;

    // The anchor is set to the row before the jump, so an active selection stretches from there to
    // the target.
    if (selecting)
        anchorRow = getCurrentRow();

    setCursorRow (target);
}

void BaseTableSource::goToLastRow()
{
    const auto target = getLastEnabledRow();

    if (! canEditCell (target, getCurrentColumn()))
        return;

    if (selecting)
        anchorRow = getCurrentRow();

    setCursorRow (target);
}

void BaseTableSource::beginSelection()
{
    if (! allowsRangeSelection())
        return;

    // Does nothing when the model refuses range selection; clearSelection, resetSelectionAnchor
    // and selectRange follow the same rule.
    anchorColumn = getCurrentColumn();
    anchorRow = getCurrentRow();
    selecting = true;
}

void BaseTableSource::clearSelection()
{
    if (! allowsRangeSelection())
        return;

    selecting = false;
    // Leaves the anchor on the cursor, so a later move with selecting set starts from here.
    anchorColumn = getCurrentColumn();
    anchorRow = getCurrentRow();
}

void BaseTableSource::resetSelectionAnchor()
{
    if (! allowsRangeSelection())
        return;

    selecting = false;
    // Only the row anchor is cleared; the next reader or row move fills it from the cursor again.
    anchorRow = -1;
}

void BaseTableSource::selectRange (int column, int row, int newAnchorColumn, int newAnchorRow)
{
    if (! allowsRangeSelection())
        return;

    selecting = true;

    // The row-number column cannot hold the cursor, so it maps to the first data column.
    if (showsRowNumbers() && column == 1)
        column = 2;

    setCursorColumn (column);
    setCursorRow (row);
    // The anchor is set even when setCursorColumn or setCursorRow refused the cell.
    anchorColumn = newAnchorColumn;
    anchorRow = newAnchorRow;
    table->repaint();
}

//==============================================================================
void BaseTableSource::adjustSelectionValues (Pattern& pattern, bool up, bool coarse)
{
    const auto row = getCurrentRow();

    const auto& rows = pattern.getRows();

    if (! juce::isPositiveAndBelow (row, rows.size()))
        return;

    // Rows match by what the cell shows, and the offset column shows the repeat count in the
    // repeat view, which is what gets stepped there.
    const auto column = getCurrentColumn();
    // In the repeat view the offset column shows repeat counts, so those counts are compared and
    // stepped.
    const auto repeats = column == PatternRow::offsetColumn && settings->repeatView;
    const auto shownText = [&] (const PatternRow& r) { return repeats ? r.getRepeatText() : r.getCellText (column); };
    const auto text = shownText (*rows.getUnchecked (row));
    const auto severalCells = hasRangeSelection();

    // Every row whose shown text matches the cursor row's is adjusted, not only the rows in the
    // selection.
    for (auto* patternRow : rows)
        if (shownText (*patternRow) == text)
            patternRow->adjustValue (column, up ? 1 : -1, coarse, false, severalCells);
}

void BaseTableSource::forEachSelectedCell (Pattern& pattern, juce::Rectangle<int> selection, int delta, bool coarse,
                                           bool transpose)
{
    const auto severalCells = selection.getWidth() > 0 || selection.getHeight() > 0;
    const auto& rows = pattern.getRows();
    // Rows are clipped to the pattern; columns are not clipped but hidden ones are skipped.
    const auto lastRow = juce::jmin (selection.getBottom(), rows.size() - 1);

    for (int row = juce::jmax (0, selection.getY()); row <= lastRow; ++row)
        for (int column = selection.getX(); column <= selection.getRight(); ++column)
            if (isColumnShown (column))
                rows.getUnchecked (row)->adjustValue (column, delta, coarse, transpose, severalCells);
}

//==============================================================================
void BaseTableSource::paintRowBackground (juce::Graphics& g, int row, int, int, bool)
{
    auto& lf = getLookAndFeel();

    switch (getRowState (row, true))
    {
        case playingRow:
            g.fillAll (lf.gridPlayingRow);
            break;

        case cursorRowState:
            g.fillAll (tableHasFocus() ? lf.gridSelectedRow : unfocusedCursorRowColour (lf.gridHighlightRow));
            break;

        case markedRow:
            g.fillAll (lf.gridBg);
            // The highlight goes over gridBg, at 0.4 alpha on a disabled row so the background
            // shows through.
            g.fillAll (lf.gridHighlightRow.withAlpha (isRowDisabled (row) ? 0.4f : 1.0f));
            break;

        default:
            g.fillAll (lf.gridBg);
            break;
    }
}

void BaseTableSource::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;

    auto& lf = getLookAndFeel();
    const auto state = getRowState (row, false);
    const auto cursor = isCursorCell (column, row);
    const auto editable = canEditCell (row, column);

    // Column 1 never gets the cursor box. A non-editable cursor cell gets gridBg, and an editable
    // one is halved in brightness while the table lacks focus, when the table asks for that.
    if (column > 1 && cursor && drawsCursorCell())
    {
        auto box = editable ? lf.textEditBg : lf.gridBg;

        if (editable && ! tableHasFocus() && table->dimsCursorWithoutFocus())
            box = darken (box, 0.5f);

        g.fillAll (box);
    }

    // The selection colour appears only while selecting and only when the range spans more than
    // one cell.
    const auto inSelection = selecting && drawsSelection() && hasRangeSelection() && isCellInSelection (row, column);

    if (inSelection)
        g.fillAll (lf.gridSelection);

    // When rows are not highlighted, a playing row is marked only in column 1.
    if (state == playingRow && ! highlightsRows() && column == 1)
        g.fillAll (lf.gridPlayingRow);

    const auto textColour = getCellTextColour (row, column, state, cursor);

    auto font = lf.getPopupMenuFont();

    // Row 0 measures each column's font height into columnFontHeights at index column - 1, growing
    // the array as needed; other rows reuse the stored height.
    if (row == 0)
    {
        if (columnFontHeights.size() < juce::jmax (getNumColumns(), column))
            columnFontHeights.resize (juce::jmax (getNumColumns(), column));

        columnFontHeights.set (column - 1, (int) fitFontHeight (font, column, width, height));
    }

    font.setHeight ((float) columnFontHeights[column - 1]);
    g.setFont (font);

    if (column == 1 && showsRowNumbers())
        paintRowNumber (g, row, width, height, textColour);
    else
        paintCellContent (g, row, column, width, height, textColour, inSelection);

    if (drawsGridLines())
    {
        g.setColour (lf.gridLine);
        // Each cell draws its top edge, and every column after the first its left edge, so the
        // cells themselves form the grid.
        g.fillRect (0, 0, width, 1);

        if (column > 1)
            g.fillRect (0, 0, 1, height);
    }
}

juce::Colour BaseTableSource::getCellTextColour (int row, int column, int state, bool cursor)
{
    auto& lf = getLookAndFeel();

    if (state == playingRow)
    {
        if (highlightsRows())
            return cursor && drawsCursorCell() ? juce::Colours::white : lf.gridPlayingRowText;

        // Without row highlighting, the playing row's number column keeps the playing-row text
        // colour and the other columns use notePressedPlaying.
        return column == 1 ? lf.gridPlayingRowText : lf.notePressedPlaying;
    }

    if (isRowDisabled (row) || isCellDisabled (row, column))
        return lf.controlText.withAlpha ((juce::uint8) 0x33);

    return lf.controlText;
}

float BaseTableSource::fitFontHeight (juce::Font font, int column, int width, int height)
{
    // Tall cells keep a margin around their text.
    const auto margin = height > 30 ? 0.2f : (height > 20 ? 0.1f : 0.0f);
    const auto available = (float) width * (1.0f - margin);
    const auto sample = juce::String::repeatedString ("0", getColumnTextWidthInChars (column));
    auto fontHeight = (float) height * (1.0f - margin);

    // Shrinks one unit at a time until a run of zeros as long as the column's character width
    // fits: width 50, height 40 gives 40 available and starts at 32. It never goes below
    // minimumFontHeight, even if the text still overflows.
    while (fontHeight > minimumFontHeight
           && std::ceil (font.withHeight (fontHeight).getStringWidthFloat (sample)) > available)
        fontHeight -= 1.0f;

    return fontHeight;
}

void BaseTableSource::paintRowNumber (juce::Graphics& g, int row, int width, int height, juce::Colour textColour)
{
    const auto number = areRowNumbersFromZero() ? row : row + 1;
    g.setColour (darken (textColour, 0.625f));
    // Padded to two digits: one-based row 4 shows "05".
    g.drawText (juce::String (number).paddedLeft ('0', 2), 0, 0, width, height, juce::Justification::centred, false);
}

//==============================================================================
void BaseTableSource::cellClicked (int row, int column, const juce::MouseEvent& event)
{
    table->grabKeyboardFocus();
    // Applies and closes an open editor first; until it closes, canEditCell refuses every cell.
    table->hideCellEditor (true);

    if (! canEditCell (row, column))
        return;

    const auto popup = event.mods.isPopupMenu();

    // A popup-menu click inside the selection keeps it, so the menu acts on it.
    if (! (popup && isCellInSelection (row, column)))
    {
        // Shift extends the selection only for a plain click when range selection is allowed.
        const auto shiftClick = event.mods.isShiftDown() && ! popup && allowsRangeSelection();

        if (column == 1 && showsRowNumbers())
            clickRowNumber (row, shiftClick);
        else
            clickCell (row, column, shiftClick);

        table->repaint();
    }

    if (popup)
    {
        table->repaintRow (getCurrentRow());
        showPopupMenu();
    }
}

void BaseTableSource::clickRowNumber (int row, bool shiftClick)
{
    // A shift-click on a row number moves only the row anchor, so the selection grows to that row
    // across the anchor's columns.
    if (shiftClick)
    {
        if (! selecting)
            beginSelection();

        anchorRow = row;
        return;
    }

    setCursorRow (row);
    // A plain click selects the whole row: the cursor goes to the first data column and the anchor
    // to the last column.
    selectRange (1, row, getNumColumns(), row);
}

void BaseTableSource::clickCell (int row, int column, bool shiftClick)
{
    if (shiftClick)
    {
        // The cursor stays put and the clicked cell becomes the anchor.
        selectRange (getCurrentColumn(), getCurrentRow(), column, row);
        return;
    }

    // Sets the cursor directly, bypassing setCursorRow's clamping, skipping and scrolling;
    // cellClicked has already checked that the cell is editable.
    const auto changed = row != cursorRow || column != cursorColumn;
    cursorRow = row;
    cursorColumn = column;

    if (allowsRangeSelection())
    {
        selecting = false;
        anchorColumn = column;
        anchorRow = row;
    }

    if (changed)
        currentCellChanged();
}
