/*
 * Each test builds a fresh TableRig, whose test source has 16 rows and whose table runs from the
 * row-number column 1 through data columns 2 to 13. It sets source fields such as cursorRow,
 * wrapping or disabled rows directly, calls one source method and checks the cursor, the selection
 * rectangle, the source's counters or painted pixels. Table-driven tests loop over a Case array
 * under SCOPED_TRACE and build a new rig per case, so no cursor, selection or cached font carries
 * across cases. Selection rectangles hold column, row, width and height, where a zero width or
 * height means a single column or row. Song edits take an AppSettings::SongEdit lock and song
 * reads a SongLock.
 */
#include "TableTestSupport.h"
#include "core/model/Pattern.h"
#include <cmath>

// The table model: cursor moves, selection ranges, painting and the pattern grid's operations,
// on a test table with the grid's columns.

//==============================================================================
TEST (BaseTableSource, rowMoves)
{
    // A first or last disabled row of -1 disables nothing; wrapsToPrevious and wrapsToNext are the
    // values the source's wrap counters are expected to hold after the one move.
    struct Case
    {
        const char* name;
        int firstDisabled, lastDisabled;
        bool editsDisabledRows, tableWraps, settingWraps;
        int start, delta, expected, wrapsToPrevious, wrapsToNext;
    };

    // Wrapping jumps go round the 16 rows: 14 + 4 = 18 lands on 18 - 16 = 2, and 1 - 4 = -3 lands
    // on 13. Without wrapping the two directions differ: a jump past the last row leaves the
    // cursor where it was, while a jump above row 0 stops on row 0.
    const Case cases[] = {
        { "down one row",                                -1, -1, false, false, false,  3,  1,  4, 0, 0 },
        { "up from row 0 stays",                         -1, -1, false, false, false,  0, -1,  0, 0, 0 },
        { "down from the last row stays",                -1, -1, false, false, false, 15,  1, 15, 0, 0 },
        { "a jump past the last row stays",              -1, -1, false, false, false, 13,  4, 13, 0, 0 },
        { "a jump above row 0 lands on row 0",           -1, -1, false, false, false,  2, -4,  0, 0, 0 },
        { "wrapping up from row 0",                      -1, -1, false, true,  true,   0, -1, 15, 1, 0 },
        { "wrapping down from row 15",                   -1, -1, false, true,  true,  15,  1,  0, 0, 1 },
        { "wrapping a jump down",                        -1, -1, false, true,  true,  14,  4,  2, 0, 1 },
        { "wrapping a jump up",                          -1, -1, false, true,  true,   1, -4, 13, 1, 0 },
        { "the table wraps only with the setting on",    -1, -1, false, true,  false,  0, -1,  0, 0, 0 },
        { "the setting wraps only tables that wrap",     -1, -1, false, false, true,   0, -1,  0, 0, 0 },
        { "disabled rows are stepped over downwards",     5,  7, false, false, false,  4,  1,  8, 0, 0 },
        { "disabled rows are stepped over upwards",       5,  7, false, false, false,  8, -1,  4, 0, 0 },
        { "row 0 is reached over disabled rows",          1,  3, false, false, false,  4, -1,  0, 0, 0 },
        { "the last enabled row ends the table",          3, 15, false, false, false,  2,  1,  2, 0, 0 },
        { "wrapping up lands on the last enabled row",    3, 15, false, true,  true,   0, -1,  2, 1, 0 },
        { "wrapping down from the last enabled row",      3, 15, false, true,  true,   2,  1,  0, 0, 1 },
        { "an increment of 4 lands on the 4th row",      -1, -1, false, false, false,  4,  4,  8, 0, 0 },
        { "disabled rows that may be edited are plain",   8, 15, true,  false, false,  7,  1,  8, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TableRig rig;
        auto& source = rig.source;

        // Only cases with a first disabled row call disableRows, and both ends are inclusive, as 5
        // to 7 stepping 4 straight to 8 shows.
        if (c.firstDisabled >= 0)
            source.disableRows (c.firstDisabled, c.lastDisabled);

        // With editsDisabledRows on, disabled rows take the cursor like any other, so row 7 steps
        // into disabled row 8.
        source.editsDisabledRows = c.editsDisabledRows;
        source.wrapping = c.tableWraps;
        // Wrapping needs both the table's own flag and the gridWrapping setting; either one alone
        // leaves row 0 where it is.
        rig.settings.gridWrapping = c.settingWraps;
        source.cursorRow = c.start;

        source.moveCursorRow (c.delta);

        EXPECT_EQ (source.getCurrentRow(), c.expected);
        EXPECT_EQ (source.wrapsToPrevious, c.wrapsToPrevious);
        EXPECT_EQ (source.wrapsToNext, c.wrapsToNext);
        // A move that changes the cursor counts one cell change; one that leaves it in place
        // counts none.
        EXPECT_EQ (source.cellChanges, c.expected == c.start ? 0 : 1);
    }
}

TEST (BaseTableSource, advanceAfterEntryMovesOneRowOrTheLineMoveIncrement)
{
    // The rig's cursor starts on row 0, so false moves by the increment to row 3, and true then
    // moves a single row to 4.
    TableRig rig;
    rig.source.lineMoveIncrement = 3;

    rig.source.advanceAfterEntry (false);
    EXPECT_EQ (rig.source.getCurrentRow(), 3);

    rig.source.advanceAfterEntry (true);
    EXPECT_EQ (rig.source.getCurrentRow(), 4);
}

TEST (BaseTableSource, columnMoves)
{
    // A first hidden column of -1 hides none; hidden ids use the same numbering as the cursor
    // column, as 5 stepping to 10 over 6 to 9 shows.
    struct Case
    {
        const char* name;
        int firstHidden, lastHidden;
        bool wrapping;
        int start, delta, expected;
    };

    // Column 1 holds the row numbers and never takes the cursor, so leftward moves stop at, or
    // wrap from, column 2, and wrapping right from 13 lands on 2.
    const Case cases[] = {
        { "right one column",                                    -1, -1, false,  3,  1,  4 },
        { "left from the first data column stays",               -1, -1, false,  2, -1,  2 },
        { "left from the first data column wraps to the last",   -1, -1, true,   2, -1, 13 },
        { "right from the last column stays",                    -1, -1, false, 13,  1, 13 },
        { "right from the last column wraps to the first",       -1, -1, true,  13,  1,  2 },
        { "hidden columns are skipped rightwards",                6,  9, false,  5,  1, 10 },
        { "hidden columns are skipped leftwards",                 6,  9, false, 10, -1,  5 },
        { "wrapping left skips a hidden last column",            13, 13, true,   2, -1, 12 },
        { "a hidden column at the edge never takes the cursor",  12, 13, false, 11,  1, 11 },
        { "wrapping right over hidden last columns",             12, 13, true,  11,  1,  2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TableRig rig;

        // With firstHidden at -1 the id >= 0 test ends the loop at once.
        for (int id = c.firstHidden; id >= 0 && id <= c.lastHidden; ++id)
            rig.table.getHeader().setColumnVisible (id, false);

        rig.source.wrapping = c.wrapping;
        rig.source.cursorColumn = c.start;

        rig.source.moveCursorColumn (c.delta);

        EXPECT_EQ (rig.source.getCurrentColumn(), c.expected);
        EXPECT_EQ (rig.source.cellChanges, c.expected == c.start ? 0 : 1);
    }
}

TEST (BaseTableSource, aTableWhoseRowsAreAllDisabledKeepsTheCursorInside)
{
    TableRig rig;
    auto& source = rig.source;
    source.disableRows (0, 15);

    // Stored rows below 0, inside, and past row 15 must all read back inside 0 to 15, and no move
    // or jump may push the cursor out while no row can take it.
    for (const auto stored : { -5, 0, 7, 40 })
    {
        source.cursorRow = stored;
        EXPECT_TRUE (juce::isPositiveAndBelow (source.getCurrentRow(), 16)) << stored;

        source.moveCursorRow (1);
        source.moveCursorRow (-1);
        source.goToFirstRow (true);
        source.goToLastRow();
        EXPECT_TRUE (juce::isPositiveAndBelow (source.getCurrentRow(), 16)) << stored;
    }
}

TEST (BaseTableSource, goingToTheFirstAndLastRowsSkipsDisabledRows)
{
    TableRig rig;
    auto& source = rig.source;
    source.disableRows (0, 1);
    source.disableRows (12, 15);
    source.cursorRow = 5;

    // Disabled rows 12 to 15 make row 11 the last the cursor can reach, and disabled rows 0 and 1
    // make row 2 the first for goToFirstRow (true).
    source.goToLastRow();
    EXPECT_EQ (source.getCurrentRow(), 11);

    source.goToFirstRow (true);
    EXPECT_EQ (source.getCurrentRow(), 2);

    // Row 0 itself cannot be edited, so asking for it changes nothing.
    source.goToFirstRow (false);
    EXPECT_EQ (source.getCurrentRow(), 2);
}

//==============================================================================
TEST (BaseTableSource, aRangeNeedsAnActiveSelectionAndFollowsTheCursor)
{
    TableRig rig;
    auto& source = rig.source;
    source.cursorColumn = 4;
    source.cursorRow = 3;

    // No anchor: it is set to the cursor, and the range is the cursor cell.
    EXPECT_EQ (source.getSelectionRange(), juce::Rectangle<int> (4, 3, 0, 0));
    EXPECT_EQ (source.anchorColumn, 4);
    EXPECT_EQ (source.anchorRow, 3);
    EXPECT_FALSE (source.hasRangeSelection());

    source.beginSelection();
    source.moveCursorRow (2);
    source.moveCursorColumn (-1);
    // The anchor (4, 3) and the cursor moved to (3, 5) span columns 3 to 4 and rows 3 to 5: x 3, y
    // 3, width 1, height 2. isCellInSelection takes the row first, so (5, 4) is row 5, column 4,
    // inside, and row 6 is outside.
    EXPECT_EQ (source.getSelectionRange(), juce::Rectangle<int> (3, 3, 1, 2));
    EXPECT_TRUE (source.isCellInSelection (5, 4));
    EXPECT_FALSE (source.isCellInSelection (6, 4));

    // A stored anchor that is not an active selection selects nothing.
    source.selecting = false;
    // The range falls back to the cursor cell (3, 5).
    EXPECT_EQ (source.getSelectionRange(), juce::Rectangle<int> (3, 5, 0, 0));
    EXPECT_FALSE (source.isCellInSelection (3, 4));
}

TEST (BaseTableSource, selectionRangesStayInsideTheTable)
{
    struct Case
    {
        const char* name;
        int anchorColumn, anchorRow;
        juce::Rectangle<int> expected;
    };

    // Cursor on column 4, row 10.
    const Case cases[] = {
        { "an anchor below the last row",         4, 16, { 4, 10, 0, 5 } },
        { "an anchor far below",                  4, 99, { 4, 10, 0, 5 } },
        { "an anchor beyond the last column",    20, 10, { 4, 10, 9, 0 } },
        { "an anchor on the row-number column",   1,  2, { 2,  2, 2, 8 } },
        { "an anchor above the first row",        4, -7, { 4,  0, 0, 10 } },
    };

    // Anchors are clamped into rows 0 to 15 and columns 2 to 13 before the span is taken. Row 16
    // or 99 becomes 15, giving rows 10 to 15 and height 5. Column 20 becomes 13, giving width 9.
    // Column 1 becomes 2, so the span runs over columns 2 to 4 and rows 2 to 10.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TableRig rig;
        rig.source.cursorColumn = 4;
        rig.source.cursorRow = 10;
        rig.source.selecting = true;
        rig.source.anchorColumn = c.anchorColumn;
        rig.source.anchorRow = c.anchorRow;

        EXPECT_EQ (rig.source.getSelectionRange(), c.expected);
    }
}

TEST (BaseTableSource, selectRangeFromTheRowNumberColumnPutsTheCursorOnTheFirstDataColumn)
{
    TableRig rig;
    // The start column 1 is the row-number column and is moved to 2, so the cursor lands on (2, 6)
    // and the range covers columns 2 to 13 of row 6: width 11, height 0.
    rig.source.selectRange (1, 6, 13, 6);

    EXPECT_EQ (rig.source.getCurrentColumn(), 2);
    EXPECT_EQ (rig.source.getCurrentRow(), 6);
    EXPECT_EQ (rig.source.getSelectionRange(), juce::Rectangle<int> (2, 6, 11, 0));
}

TEST (BaseTableSource, aTableWithoutRangeSelectionNeverSelects)
{
    // A source that refuses range selection: beginSelection and selectRange then leave selecting
    // off, while row moves still work from row 0 to row 3.
    struct SingleCellSource : TestSource
    {
        using TestSource::TestSource;
        bool allowsRangeSelection() override    { return false; }
    };

    ScopedTemporaryHome home;
    AppSettings settings;
    SingleCellSource source { settings, nullptr };
    TestTable table { source, 13 };
    // The source reaches its table through this pointer, set once both exist.
    source.table = &table;

    source.beginSelection();
    source.selectRange (5, 5, 8, 9);
    source.moveCursorRow (3);

    EXPECT_FALSE (source.selecting);
    EXPECT_FALSE (source.hasRangeSelection());
    EXPECT_EQ (source.getCurrentRow(), 3);
}

//==============================================================================
namespace
{
    /** One cell of the rig's table painted alone into an image over a background. */
    juce::Image paintCell (TableRig& rig, int row, int column, int width = 60, int height = 20)
    {
        // Image sides are kept at 1 or more, while paintCell still gets the raw width and height,
        // so the font-fit test can paint zero-sized cells.
        return renderImage (juce::jmax (1, width), juce::jmax (1, height), juce::Colours::black, [&] (juce::Graphics& g)
        {
            rig.source.paintCell (g, row, column, width, height, false);
        });
    }

    // The row background alone, 60 by 20 over black; pixel (30, 10) is its centre.
    juce::Image paintRow (TableRig& rig, int row)
    {
        return renderImage (60, 20, juce::Colours::black, [&] (juce::Graphics& g)
        {
            rig.source.paintRowBackground (g, row, 60, 20, false);
        });
    }
}

TEST (BaseTableSource, rowBackgroundsFollowTheRowStates)
{
    TableRig rig;
    auto& lf = rig.settings.lookAndFeel;
    rig.source.cursorRow = 2;
    rig.source.playingRow = 6;
    rig.source.disableRows (8, 8);

    // While the table has no focus, the cursor row keeps the highlight's hue and saturation at
    // brightness 0.2.
    const auto unfocusedCursorRow = juce::Colour (lf.gridHighlightRow.getHue(), lf.gridHighlightRow.getSaturation(), 0.2f, 1.0f);

    // Row 3 is plain gridBg; row 4 gets gridHighlightRow at full alpha over gridBg; disabled row 8
    // gets the same colour at 0.4 alpha. The playing row's expected colour is gridPlayingRow laid
    // over the image's black.
    const std::pair<int, juce::Colour> rows[] = {
        { 3, lf.gridBg },
        { 4, lf.gridBg.overlaidWith (lf.gridHighlightRow.withAlpha (1.0f)) },
        { 8, lf.gridBg.overlaidWith (lf.gridHighlightRow.withAlpha (0.4f)) },
        { 2, unfocusedCursorRow },
        { 6, juce::Colours::black.overlaidWith (lf.gridPlayingRow) },
    };

    for (const auto& [row, colour] : rows)
        EXPECT_TRUE (colourNear (paintRow (rig, row).getPixelAt (30, 10), colour)) << "row " << row;

    // A desktop window lets the table take the focus, and once it has the focus, the cursor row
    // turns gridSelectedRow.
    OnDesktop desktop (rig.table);
    rig.table.grabKeyboardFocus();
    ASSERT_TRUE (rig.table.hasKeyboardFocus (true));
    EXPECT_TRUE (colourNear (paintRow (rig, 2).getPixelAt (30, 10), lf.gridSelectedRow));
}

TEST (BaseTableSource, theCursorCellIsDimmedWhileTheTableHasNoFocus)
{
    TableRig rig;
    auto& lf = rig.settings.lookAndFeel;
    rig.source.cursorColumn = 3;
    rig.source.cursorRow = 4;

    // Unfocused, the cursor cell is textEditBg darkened by half, while a neighbouring cell paints
    // nothing over the black.
    EXPECT_TRUE (colourNear (paintCell (rig, 4, 3).getPixelAt (30, 10), darken (lf.textEditBg, 0.5f)));
    EXPECT_EQ (paintCell (rig, 4, 4).getPixelAt (30, 10), juce::Colours::black);

    OnDesktop desktop (rig.table);
    rig.table.grabKeyboardFocus();
    EXPECT_TRUE (colourNear (paintCell (rig, 4, 3).getPixelAt (30, 10), lf.textEditBg));
}

TEST (BaseTableSource, aRangeIsFilledWithTheSelectionColourAndASingleCellIsNot)
{
    TableRig rig;
    auto& lf = rig.settings.lookAndFeel;
    const auto selected = juce::Colours::black.overlaidWith (lf.gridSelection);
    // A range of a single cell is not a range selection, so its cell gets no gridSelection fill.
    rig.source.selectRange (3, 2, 3, 2);

    EXPECT_NE (paintCell (rig, 2, 3).getPixelAt (30, 10), selected);

    rig.source.selectRange (3, 2, 5, 6);

    // The range covers columns 3 to 5 and rows 2 to 6. paintCell takes the row first, so (7, 5)
    // falls below the range and (4, 6) to its right.
    EXPECT_TRUE (colourNear (paintCell (rig, 4, 4).getPixelAt (30, 10), selected));
    EXPECT_TRUE (colourNear (paintCell (rig, 6, 5).getPixelAt (30, 10), selected));
    EXPECT_EQ (paintCell (rig, 7, 5).getPixelAt (30, 10), juce::Colours::black);
    EXPECT_EQ (paintCell (rig, 4, 6).getPixelAt (30, 10), juce::Colours::black);
}

TEST (BaseTableSource, gridLinesRunAlongTheTopOfEveryCellAndTheLeftOfDataCells)
{
    TableRig rig;
    const auto line = rig.settings.lookAndFeel.gridLine;
    // The cursor is moved off row 5 so the painted cell carries no cursor fill.
    rig.source.cursorRow = 9;

    const auto data = paintCell (rig, 5, 6);
    // Pixel row 0 is the top line and pixel column 0 is the left line of a data cell; the centre
    // stays black.
    EXPECT_EQ (data.getPixelAt (30, 0), line);
    EXPECT_EQ (data.getPixelAt (0, 10), line);
    EXPECT_EQ (data.getPixelAt (30, 10), juce::Colours::black);

    // The row-number column 1 gets no left line.
    EXPECT_EQ (paintCell (rig, 5, 1).getPixelAt (0, 10), juce::Colours::black);
}

TEST (BaseTableSource, aTableDrawsWithItsOwnInstancesColoursNotTheProcessDefault)
{
    TableRig rig;
    // A distinct gridBg tells this instance's colours apart from the themes' own.
    rig.settings.lookAndFeel.gridBg = juce::Colour (0xFF102030);
    ThemedSettings parentInstance ("Light");
    ThemedSettings defaultInstance ("Dark");
    // The assert confirms the Dark instance is the process default look-and-feel, so a table
    // painting with the default would show its gridBg instead.
    ASSERT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &defaultInstance.lookAndFeel);

    // With no parent, the table paints with its own settings' gridBg.
    EXPECT_EQ (paintRow (rig, 3).getPixelAt (30, 10), rig.settings.lookAndFeel.gridBg);

    // Set on a parent, as an editor sets its instance's look-and-feel on itself.
    juce::Component parent;
    parent.setLookAndFeel (&parentInstance.lookAndFeel);
    parent.addAndMakeVisible (rig.table);
    EXPECT_EQ (paintRow (rig, 3).getPixelAt (30, 10), parentInstance.lookAndFeel.gridBg);
    // The table leaves the parent before the parent drops its look-and-feel.
    parent.removeChildComponent (&rig.table);
    parent.setLookAndFeel (nullptr);
}

TEST (BaseTableSource, theCellFontFitAlwaysEnds)
{
    struct Case
    {
        int width, height;
    };

    // Zero widths and heights, a one-pixel width, and 60-pixel cells of two heights; each fit must
    // finish.
    for (const auto& c : { Case { 0, 20 }, Case { 1, 20 }, Case { 1, 40 }, Case { 0, 0 }, Case { 60, 20 }, Case { 60, 40 } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        TableRig rig;
        const auto font = rig.settings.lookAndFeel.getPopupMenuFont();

        paintCell (rig, 0, 5, c.width, c.height);
        // Column id 5 caches its fitted height at index 4, one entry for each column from 1 to 13.
        const auto fitted = rig.source.columnFontHeights[4];
        // Heights over 30 keep 80 percent and heights 21 to 30 keep 90 percent. For height 40 the
        // fit starts at 32 and must fit within 48 of the 60 pixels; for height 20 it starts at 20
        // within all 60.
        const auto margin = c.height > 30 ? 0.2f : (c.height > 20 ? 0.1f : 0.0f);
        const auto startHeight = (int) ((float) c.height * (1.0f - margin));

        EXPECT_EQ (rig.source.columnFontHeights.size(), 13);
        EXPECT_GE (fitted, 0);
        EXPECT_LE (fitted, startHeight);

        // The largest height whose five zeros fit, or the smallest height there is.
        const auto fits = [&] (int h)
        {
            return std::ceil (font.withHeight ((float) h).getStringWidthFloat ("00000")) <= (float) c.width * (1.0f - margin);
        };

        // At or below minimumFontHeight the zeros may not fit, since the fit stops at the minimum;
        // above it they must fit.
        if (fitted > (int) BaseTableSource::minimumFontHeight)
        {
            EXPECT_TRUE (fits (fitted));
        }

        // Below the starting height, the next larger height must overflow, so the fit found the
        // largest height that fits.
        if (fitted < startHeight)
        {
            EXPECT_FALSE (fits (fitted + 1));
        }
    }
}

TEST (BaseTableSource, theFontFittedInRowZeroServesEveryRowOfTheColumn)
{
    TableRig rig;
    // A 12-pixel cell in row 0 forces a height under 20; painting row 7 at 60 pixels must not
    // refit the column.
    paintCell (rig, 0, 5, 12, 20);
    const auto narrow = rig.source.columnFontHeights[4];
    paintCell (rig, 7, 5, 60, 20);

    EXPECT_EQ (rig.source.columnFontHeights[4], narrow);
    EXPECT_LT (narrow, 20);
}

//==============================================================================
namespace
{
    /** The current pattern's value of one cell of each row. */
    std::vector<int> columnValues (AppSettings& settings, int column)
    {
        // The current pattern's rows are read under the SongLock, one value per row in row order.
        const AppSettings::SongLock lock (settings);
        std::vector<int> values;

        for (auto* row : currentPatternOf (settings).getRows())
            values.push_back (row->getValue (column, false));

        return values;
    }
}

TEST (BaseTableSource, adjustSelectionValuesStepsEveryRowThatShowsTheCursorCellsText)
{
    TableRig rig;
    {
        const AppSettings::SongEdit lock (rig.settings);
        const auto& rows = currentPatternOf (rig.settings).getRows();

        // Rows 0, 3 and 7 share velocity 100; every other row gets 50 plus its index, so no other
        // row shows the same text.
        for (int row = 0; row < rows.size(); ++row)
            rows[row]->setVelocity (row == 0 || row == 3 || row == 7 ? 100 : 50 + row);
    }

    rig.source.cursorColumn = PatternRow::velocityColumn;
    // No range is selected, so the cursor cell's text, 100, picks the rows to step.
    rig.source.cursorRow = 3;
    const auto adjust = [&rig] (bool up)
    {
        const AppSettings::SongEdit lock (rig.settings);
        rig.source.adjustSelectionValues (currentPatternOf (rig.settings), up, false);
    };

    // Stepping up changes only rows 0, 3 and 7, to 101; the other rows keep 51 to 65.
    adjust (true);

    auto expected = std::vector<int> { 101, 51, 52, 101, 54, 55, 56, 101, 58, 59, 60, 61, 62, 63, 64, 65 };
    EXPECT_EQ (columnValues (rig.settings, PatternRow::velocityColumn), expected);

    adjust (false);
    // Stepping down finds 101 in the cursor cell and returns the same three rows to 100.
    expected[0] = expected[3] = expected[7] = 100;
    EXPECT_EQ (columnValues (rig.settings, PatternRow::velocityColumn), expected);
}

TEST (BaseTableSource, forEachSelectedCellStepsTheCellsOfTheRange)
{
    TableRig rig;
    // Values before the step, for comparing each row afterwards.
    const auto gates = columnValues (rig.settings, PatternRow::gateColumn);
    const auto velocities = columnValues (rig.settings, PatternRow::velocityColumn);

    rig.source.selectRange (PatternRow::gateColumn, 2, PatternRow::velocityColumn, 3);

    {
        const AppSettings::SongEdit lock (rig.settings);
        // A step of -1 over the range from the gate column to the velocity column, rows 2 and 3.
        rig.source.forEachSelectedCell (currentPatternOf (rig.settings), rig.source.getSelectionRange(), -1,
                                        false, false);
    }

    for (int row = 0; row < 16; ++row)
    {
        // Only rows 2 and 3 lose one, in both columns; every other row is unchanged.
        const auto step = row == 2 || row == 3 ? -1 : 0;
        EXPECT_EQ (columnValues (rig.settings, PatternRow::gateColumn)[(size_t) row], gates[(size_t) row] + step) << row;
        EXPECT_EQ (columnValues (rig.settings, PatternRow::velocityColumn)[(size_t) row], velocities[(size_t) row] + step) << row;
    }
}
