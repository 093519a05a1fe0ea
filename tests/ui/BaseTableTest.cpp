/*
 * Each test builds a LiveTable, which puts a TableRig's table in a desktop window with the
 * keyboard focus and the cursor on column 4, row 5. It then types keys or works the mouse through
 * helpers and checks the cursor, the selection range, the cell editor and what the test table
 * recorded. The test table records keys that reached its own handler in tableKeys and applied
 * editor text in edits, while the source counts cell changes and popup menus; most expectations
 * compare these. Where a step posts a message, pumpPostedMessages runs it before the check. The
 * last tests lay out header column widths and place buttons over columns.
 */
#include "TableTestSupport.h"
#include "core/model/Pattern.h"
#include "ui/LabelExtended.h"
#include <functional>

// The table component on the desktop, worked as a user works it: keys through the window's
// peer to the focused component, the mouse through the peer at positions in the table.

namespace
{
    /** The rig's table in a window on the desktop with the keyboard focus, cursor on column 4,
        row 5. */
    struct LiveTable : TableRig
    {
        // Members are built before the body runs, so the desktop window already holds the table
        // when it grabs the focus; every case below measures from the starting cursor (4, 5).
        LiveTable()
        {
            source.cursorColumn = 4;
            source.cursorRow = 5;
            table.grabKeyboardFocus();
        }

        // Returns whether some component consumed the key.
        bool type (const juce::KeyPress& key)    { return typeKey (desktop, key); }

        juce::Point<int> cell (int column, int row)    { return cellCentre (table, column, row); }

        juce::Point<int> cursor()    { return { source.getCurrentColumn(), source.getCurrentRow() }; }

        // The zero-sized rectangle that getSelectionRange returns when no range is selected.
        juce::Rectangle<int> cursorCell()    { return { source.getCurrentColumn(), source.getCurrentRow(), 0, 0 }; }

        OnDesktop desktop { table };
        Mouse mouse { desktop };
    };

    juce::KeyPress withModifiers (int keyCode, int modifierFlags, juce::juce_wchar character = 0)
    {
        return juce::KeyPress (keyCode, juce::ModifierKeys (modifierFlags), character);
    }

    constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;
    constexpr auto alt = juce::ModifierKeys::altModifier;
    constexpr auto shift = juce::ModifierKeys::shiftModifier;
}

//==============================================================================
TEST (BaseTable, sharedKeys)
{
    // tableKey is the description the test table records for a key that reached its own handler,
    // or null for none; consumed is what type returns.
    struct Case
    {
        const char* name;
        juce::KeyPress key;
        bool numpadEnabled, consumed;
        const char* tableKey;
        juce::Point<int> cursor;
    };

    // Only the cursor keys, home and end are consumed. Ctrl and alt cursor keys reach the derived
    // table but move nothing; numpad 5 arrives as 5 only while the numpad is enabled; = arrives as
    // +; a letter arrives as its capital.
    const Case cases[] = {
        { "cursor down moves down",                  plainKey (juce::KeyPress::downKey),         true,  true,  "cursor down",  { 4, 6 } },
        { "cursor up moves up",                      plainKey (juce::KeyPress::upKey),           true,  true,  "cursor up",    { 4, 4 } },
        { "cursor left moves left",                  plainKey (juce::KeyPress::leftKey),         true,  true,  "cursor left",  { 3, 5 } },
        { "cursor right moves right",                plainKey (juce::KeyPress::rightKey),        true,  true,  "cursor right", { 5, 5 } },
        { "ctrl + cursor down is left to others",    withModifiers (juce::KeyPress::downKey, ctrl), true, false, "ctrl + cursor down", { 4, 5 } },
        { "alt + cursor left is left to others",     withModifiers (juce::KeyPress::leftKey, alt),  true, false, "alt + cursor left",  { 4, 5 } },
        { "home goes to the first row",              plainKey (juce::KeyPress::homeKey),         true,  true,  "home",         { 4, 0 } },
        { "end goes to the last row",                plainKey (juce::KeyPress::endKey),          true,  true,  "end",          { 4, 15 } },
        { "ctrl + home goes to the first data column", withModifiers (juce::KeyPress::homeKey, ctrl), true, true, "ctrl + home", { 2, 5 } },
        { "ctrl + end goes to the last column",      withModifiers (juce::KeyPress::endKey, ctrl),  true, true,  "ctrl + end",   { 13, 5 } },
        { "numpad 5 acts as 5",                      plainKey (juce::KeyPress::numberPad5),      true,  false, "5",            { 4, 5 } },
        { "numpad 5 is left to others while off",    plainKey (juce::KeyPress::numberPad5),      false, false, nullptr,        { 4, 5 } },
        { "= acts as +",                             plainKey ('=', '='),                        true,  false, "+",            { 4, 5 } },
        { "a letter is left to others",              plainKey ('q', 'q'),                        true,  false, "Q",            { 4, 5 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LiveTable live;
        ASSERT_TRUE (live.table.hasKeyboardFocus (false));
        live.table.numpadEnabled = c.numpadEnabled;

        EXPECT_EQ (live.type (c.key), c.consumed);
        // A null tableKey expects an empty record.
        EXPECT_EQ (live.table.tableKeys, c.tableKey == nullptr ? juce::StringArray() : juce::StringArray (c.tableKey));
        EXPECT_EQ (live.cursor(), c.cursor);
    }
}

TEST (BaseTable, keysTheDerivedTableUsesReachNoSharedKey)
{
    LiveTable live;
    // With consumesKeys set, the derived table takes the key before the shared handling, so down
    // is consumed yet the cursor stays.
    live.table.consumesKeys = true;

    EXPECT_TRUE (live.type (plainKey (juce::KeyPress::downKey)));
    EXPECT_EQ (live.cursor(), juce::Point<int> (4, 5));
}

TEST (BaseTable, shiftAndTheCursorKeysSelectAndAPlainMoveEndsTheSelection)
{
    LiveTable live;
    live.type (shiftKey (juce::KeyPress::downKey));
    live.type (shiftKey (juce::KeyPress::downKey));
    live.type (shiftKey (juce::KeyPress::rightKey));

    // Two shift + down presses and one shift + right take the cursor from (4, 5) to (5, 7): x 4, y
    // 5, width 1, height 2.
    EXPECT_EQ (live.source.getSelectionRange(), juce::Rectangle<int> (4, 5, 1, 2));

    live.type (plainKey (juce::KeyPress::downKey));

    // A plain down moves on from (5, 7) to (5, 8) and ends the range.
    EXPECT_EQ (live.cursor(), juce::Point<int> (5, 8));
    EXPECT_EQ (live.source.getSelectionRange(), live.cursorCell());
}

TEST (BaseTable, ctrlASelectsEveryCellAndLeavesTheKeyToOthers)
{
    LiveTable live;

    // X11 delivers ctrl + letters with the control character as text.
    EXPECT_FALSE (live.type (withModifiers ('a', ctrl, 1)));

    // Every data cell is selected, columns 2 to 13 and rows 0 to 15, with the cursor on the first
    // one; type still returns false, so others also see the key.
    EXPECT_EQ (live.source.getSelectionRange(), juce::Rectangle<int> (2, 0, 11, 15));
    EXPECT_EQ (live.cursor(), juce::Point<int> (2, 0));
}

//==============================================================================
TEST (BaseTable, f2OpensTheCellEditorOverTheCursorCellWithTheFocus)
{
    LiveTable live;
    ASSERT_TRUE (live.type (plainKey (juce::KeyPress::F2Key)));

    // The opened text, 12, and the editor's bounds both belong to cell (4, 5).
    auto& editor = live.table.cellEditor;
    EXPECT_TRUE (editor.isVisible());
    EXPECT_TRUE (editor.hasKeyboardFocus (false));
    EXPECT_EQ (editor.getText(), "12");
    EXPECT_EQ (editor.getBounds(), live.table.getCellPosition (4, 5, true));

    // While it is open no cell can be edited, so the cursor stays.
    live.source.moveCursorRow (1);
    EXPECT_EQ (live.cursor(), juce::Point<int> (4, 5));
}

TEST (BaseTable, theCellEditorOpensNeitherOnTheRowNumbersNorOnARefusedCell)
{
    struct RefusingTable : TestTable
    {
        using TestTable::TestTable;
        bool canEditCurrentCell() override    { return false; }
    };

    LiveTable live;
    // Column 1 is the row-number column, where no editor opens.
    live.source.cursorColumn = 1;
    live.table.showCellEditorNow();
    EXPECT_FALSE (live.table.isCellEditorVisible());

    ScopedTemporaryHome home;
    AppSettings settings;
    TestSource source { settings, nullptr };
    // A separate table on fresh settings whose canEditCurrentCell refuses every cell.
    RefusingTable refusing { source, 13 };
    source.table = &refusing;
    refusing.showCellEditorNow();
    EXPECT_FALSE (refusing.isCellEditorVisible());
}

TEST (BaseTable, showCellEditorWithACharacterStartsTheTextWithIt)
{
    LiveTable live;
    // The character replaces the cell's text, and the caret follows it.
    live.table.showCellEditor ('7');

    EXPECT_EQ (live.table.cellEditor.getText(), "7");
    EXPECT_EQ (live.table.cellEditor.getCaretPosition(), 1);
}

TEST (BaseTable, cellEditorKeys)
{
    struct Case
    {
        const char* name;
        // The caret position decides whether left and right stay inside the text or leave the
        // editor.
        int caret;
        juce::KeyPress key;
        bool staysOpen;
        const char* text;
        juce::Point<int> cursor;
    };

    // The editor opens on column 4, row 5 with "12"; text is what it holds after the key.
    const Case cases[] = {
        { "escape discards the text",                      2, plainKey (juce::KeyPress::escapeKey),     false, "",    { 4, 5 } },
        { "return applies the text",                       2, plainKey (juce::KeyPress::returnKey),     false, "",    { 4, 5 } },
        { "cursor up applies and moves up",                1, plainKey (juce::KeyPress::upKey),         false, "",    { 4, 4 } },
        { "cursor down applies and moves down",            1, plainKey (juce::KeyPress::downKey),       false, "",    { 4, 6 } },
        { "cursor left at the start applies and moves",    0, plainKey (juce::KeyPress::leftKey),       false, "",    { 3, 5 } },
        { "cursor right at the end applies and moves",     2, plainKey (juce::KeyPress::rightKey),      false, "",    { 5, 5 } },
        { "cursor left inside moves the caret",            1, plainKey (juce::KeyPress::leftKey),       true,  "12",  { 4, 5 } },
        { "cursor right inside moves the caret",           0, plainKey (juce::KeyPress::rightKey),      true,  "12",  { 4, 5 } },
        { "a refused letter types nothing",                2, plainKey ('a', 'a'),                      true,  "12",  { 4, 5 } },
        { "a refused space types nothing",                 2, plainKey (' ', ' '),                      true,  "12",  { 4, 5 } },
        { "an accepted digit is typed",                    2, plainKey ('5', '5'),                      true,  "125", { 4, 5 } },
        { "delete as X11 sends it deletes",                0, plainKey (juce::KeyPress::deleteKey, 0x7f), true, "2",  { 4, 5 } },
        { "backspace deletes",                             2, plainKey (juce::KeyPress::backspaceKey, 8), true, "1",  { 4, 5 } },
        { "ctrl + v as X11 sends it pastes",               2, withModifiers ('v', ctrl, 0x16),          true,  "127", { 4, 5 } },
        { "tab applies the text as return does",           2, plainKey (juce::KeyPress::tabKey, '\t'),  false, "",    { 4, 5 } },
        { "shift + tab applies the text too",              2, withModifiers (juce::KeyPress::tabKey, shift, '\t'), false, "", { 4, 5 } },
        { "alt + a as X11 sends it types nothing",         2, withModifiers ('a', alt, 'a'),            true,  "12",  { 4, 5 } },
        { "alt + 5 types nothing though 5 may be typed",   2, withModifiers ('5', alt, '5'),            true,  "12",  { 4, 5 } },
        { "ctrl + 9 as X11 sends it types nothing",        2, withModifiers ('9', ctrl, '9'),           true,  "12",  { 4, 5 } },
    };

    // Keys that leave the editor apply its text and move the cursor as they would in the table,
    // except escape, which discards the text. A printable character is typed only if it is
    // accepted, so a letter or a space is refused, and alt or ctrl with a character types nothing.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts with 7 on the clipboard, so ctrl + v at the end of 12 gives 127.
        juce::SystemClipboard::copyTextToClipboard ("7");
        LiveTable live;
        auto& editor = live.table.cellEditor;
        live.table.showCellEditorNow();
        ASSERT_TRUE (editor.hasKeyboardFocus (false));
        // The caret is placed before the key; 0 and 2 are the two ends of 12.
        editor.setCaretPosition (c.caret);

        live.type (c.key);
        // Posted messages run before the checks, so any close or focus change the key posted has
        // already happened.
        ASSERT_TRUE (pumpPostedMessages());

        EXPECT_EQ (editor.isVisible(), c.staysOpen);
        // A closed editor is emptied, so closing cases expect empty text.
        EXPECT_EQ (editor.getText(), c.text);
        EXPECT_EQ (live.cursor(), c.cursor);

        // Only closing with the text applies it, to the cell the editor stood on.
        const auto applies = ! c.staysOpen && ! c.key.isKeyCode (juce::KeyPress::escapeKey);
        ASSERT_EQ (live.table.edits.size(), applies ? 1u : 0u);

        if (applies)
        {
            // The applied text is the 12 the editor opened with, since no closing key changes it
            // first.
            EXPECT_EQ (live.table.edits[0].text, "12");
            EXPECT_EQ (live.table.edits[0].column, 4);
            EXPECT_EQ (live.table.edits[0].row, 5);
        }

        if (! c.staysOpen)
        {
            // Closing gives the focus back to the table.
            EXPECT_TRUE (live.table.hasKeyboardFocus (false));
        }
    }
}

TEST (BaseTable, theCharacterRuleLeavesOtherCharactersToTheirExpression)
{
    LiveTable live;
    // The rule allows digits, plus and minus; x and * fail it and are not typed, which leaves
    // 1-+3.
    live.table.characterRegex = "([0-9]|\\+|-)";
    live.table.showCellEditor ('1');

    for (const auto c : { '-', 'x', '+', '*', '3' })
        live.type (plainKey (c, c));

    EXPECT_EQ (live.table.cellEditor.getText(), "1-+3");
}

TEST (BaseTable, anOpenCellEditorFollowsItsCellOrClosesAsEscapeDoesWhenTheCellGoesOutOfSight)
{
    struct Case
    {
        const char* name;
        int row;
        std::function<void (LiveTable&)> change;
        bool cellShown;
    };

    // Each helper returns a lambda that captures its arguments by value, so each Case keeps its
    // own size or column id.
    const auto resize = [] (int width, int height) { return [=] (LiveTable& live) { live.table.setSize (width, height); }; };
    const auto hideColumn = [] (int id) { return [=] (LiveTable& live) { live.table.getHeader().setColumnVisible (id, false); }; };

    // The editor opens on column 4. Rows are 20 pixels high: 200 pixels show rows 0 to 9.
    const Case cases[] = {
        { "narrower",                          5,  resize (500, 340), true },
        { "wider and taller",                  15, resize (900, 400), true },
        { "shorter, the row still shown",      9,  resize (730, 200), true },
        { "shorter, the row cut off",          12, resize (730, 200), false },
        { "shorter, the row half cut off",     9,  resize (730, 190), false },
        { "a column on its left hidden",       5,  hideColumn (3),    true },
        { "its own column hidden",             5,  hideColumn (4),    false },
        { "its row scrolled out",              2,  [] (LiveTable& live)
                                                   {
                                                       live.table.setSize (730, 200);
                                                       live.table.scrollToEnsureRowIsOnscreen (15);
                                                       ASSERT_GT (live.table.getViewport()->getViewPositionY(), 0);
                                                   }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LiveTable live;
        auto& editor = live.table.cellEditor;
        live.source.cursorRow = c.row;
        live.type (plainKey (juce::KeyPress::F2Key));
        ASSERT_TRUE (editor.hasKeyboardFocus (false));
        // F2 itself was recorded; clearing the record lets the checks see only the 7 typed after
        // the change.
        live.table.tableKeys.clear();

        c.change (live);
        // The header tells the table of changed columns with a posted message.
        ASSERT_TRUE (pumpPostedMessages());

        // The 7 goes to the editor if it is still open, replacing its text, and otherwise to the
        // table.
        live.type (plainKey ('7', '7'));

        if (c.cellShown)
        {
            ASSERT_TRUE (live.table.isCellEditorVisible());
            // The editor takes its cell's new bounds and a font 0.9 of its own height.
            EXPECT_EQ (editor.getBounds(), live.table.getCellPosition (4, c.row, true));
            EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 0.9f * (float) editor.getHeight());
            EXPECT_EQ (editor.getText(), "7");
            EXPECT_TRUE (live.table.tableKeys.isEmpty());

            // Return applies 7 to column 4 of the editor's row.
            live.type (plainKey (juce::KeyPress::returnKey));
            ASSERT_EQ (live.table.edits.size(), 1u);
            EXPECT_EQ (live.table.edits[0].text, "7");
            EXPECT_EQ (live.table.edits[0].column, 4);
            EXPECT_EQ (live.table.edits[0].row, c.row);
        }
        else
        {
            // Closed as Escape closes it: nothing applied, the table has the keys again.
            EXPECT_FALSE (live.table.isCellEditorVisible());
            EXPECT_TRUE (editor.isEmpty());
            EXPECT_TRUE (live.table.edits.empty());
            EXPECT_TRUE (live.table.hasKeyboardFocus (false));
            // The 7 reached the table's own key handler instead.
            EXPECT_EQ (live.table.tableKeys, juce::StringArray ("7"));
        }
    }
}

//==============================================================================
TEST (BaseTable, aClickMovesTheCursorAndTakesTheFocus)
{
    LiveTable live;
    // A text editor in the same window holds the focus first, so the click has to take it.
    juce::TextEditor elsewhere;
    elsewhere.setBounds (0, 0, 50, 20);
    live.desktop.window.addAndMakeVisible (elsewhere);
    elsewhere.grabKeyboardFocus();
    // With hover focusing off, the focus can only come from the click.
    live.settings.focusGridOnMouseOver = false;

    live.mouse.click (live.table, live.cell (7, 9));

    EXPECT_EQ (live.cursor(), juce::Point<int> (7, 9));
    // One cell change for the one move.
    EXPECT_EQ (live.source.cellChanges, 1);
    EXPECT_TRUE (live.table.hasKeyboardFocus (false));
    live.desktop.window.removeChildComponent (&elsewhere);
}

TEST (BaseTable, aClickOnADisabledRowLeavesTheCursor)
{
    LiveTable live;
    // Rows 9 to 15 are disabled, so clicking row 9 neither moves the cursor nor counts a change.
    live.source.disableRows (9, 15);

    live.mouse.click (live.table, live.cell (7, 9));

    EXPECT_EQ (live.cursor(), juce::Point<int> (4, 5));
    EXPECT_EQ (live.source.cellChanges, 0);
}

TEST (BaseTable, aClickClosesAnOpenEditorApplyingItsText)
{
    LiveTable live;
    // The editor opens on cell (4, 5) starting with 9.
    live.table.showCellEditor ('9');

    live.mouse.click (live.table, live.cell (7, 9));

    EXPECT_FALSE (live.table.isCellEditorVisible());
    ASSERT_EQ (live.table.edits.size(), 1u);
    // The text goes to the cell the editor stood on, and only then does the cursor move to the
    // clicked cell.
    EXPECT_EQ (live.table.edits[0].text, "9");
    EXPECT_EQ (live.table.edits[0].column, 4);
    EXPECT_EQ (live.table.edits[0].row, 5);
    EXPECT_EQ (live.cursor(), juce::Point<int> (7, 9));
}

TEST (BaseTable, mouseSelection)
{
    struct Case
    {
        const char* name;
        std::function<void (LiveTable&)> gesture;
        juce::Point<int> cursor;
        juce::Rectangle<int> range;
    };

    // A row-number click selects the row's data cells, columns 2 to 13, with the cursor on column
    // 2. Shift-clicks keep the cursor and put the anchor's other end at the clicked cell. Drags
    // keep the press as the anchor and put the cursor where they end, clamped to row 15 below the
    // rows and to column 13 past the right edge.
    const Case cases[] = {
        { "a row number click selects the row",
          [] (LiveTable& t) { t.mouse.click (t.table, t.cell (1, 6)); },
          { 2, 6 }, { 2, 6, 11, 0 } },
        { "a drag down the row numbers selects whole rows",
          [] (LiveTable& t)
          {
              t.mouse.press (t.table, t.cell (1, 3));
              t.mouse.dragTo (t.table, t.cell (1, 5));
              t.mouse.dragTo (t.table, t.cell (1, 7));
              t.mouse.release (t.table, t.cell (1, 7));
          },
          { 2, 7 }, { 2, 3, 11, 4 } },
        { "a shift-click on a row number extends to that row",
          [] (LiveTable& t)
          {
              t.mouse.click (t.table, t.cell (1, 2));
              t.mouse.click (t.table, t.cell (1, 4), juce::ModifierKeys (shift));
          },
          { 2, 2 }, { 2, 2, 11, 2 } },
        { "a shift-click keeps the cursor and anchors at the clicked cell",
          [] (LiveTable& t)
          {
              t.mouse.click (t.table, t.cell (3, 2));
              t.mouse.click (t.table, t.cell (5, 6), juce::ModifierKeys (shift));
          },
          { 3, 2 }, { 3, 2, 2, 4 } },
        { "a drag over cells selects from where it started",
          [] (LiveTable& t)
          {
              t.mouse.press (t.table, t.cell (6, 8));
              t.mouse.dragTo (t.table, t.cell (4, 10));
              t.mouse.release (t.table, t.cell (4, 10));
          },
          { 4, 10 }, { 4, 8, 2, 2 } },
        { "a drag into the strip below the rows ends on the last row",
          [] (LiveTable& t)
          {
              t.mouse.press (t.table, t.cell (11, 10));
              t.mouse.dragTo (t.table, { t.cell (11, 10).x, 335 });
              t.mouse.release (t.table, { t.cell (11, 10).x, 335 });
          },
          { 11, 15 }, { 11, 10, 0, 5 } },
        { "a drag past the right edge ends on the last column",
          [] (LiveTable& t)
          {
              t.mouse.press (t.table, t.cell (10, 1));
              t.mouse.dragTo (t.table, { 729, t.cell (10, 1).y });
              t.mouse.release (t.table, { 729, t.cell (10, 1).y });
          },
          { 13, 1 }, { 10, 1, 3, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LiveTable live;
        c.gesture (live);

        EXPECT_EQ (live.cursor(), c.cursor);
        EXPECT_EQ (live.source.getSelectionRange(), c.range);
        // Every gesture ends with the drag anchor column cleared to -1.
        EXPECT_EQ (live.table.dragAnchorColumn, -1);
    }
}

TEST (BaseTable, aDragBelowTheLastRowStepsOnlyTheRowsThatExist)
{
    LiveTable live;
    const auto x = live.cell (PatternRow::velocityColumn, 12).x;
    // A drag from velocity row 12 to below the rows, so the range runs from row 12 to row 15.
    live.mouse.press (live.table, live.cell (PatternRow::velocityColumn, 12));
    live.mouse.dragTo (live.table, { x, 339 });
    live.mouse.release (live.table, { x, 339 });

    {
        const AppSettings::SongEdit lock (live.settings);
        // A step of +1 over that range.
        live.source.forEachSelectedCell (currentPatternOf (live.settings), live.source.getSelectionRange(), 1,
                                         false, false);
    }

    const AppSettings::SongLock lock (live.settings);
    const auto& rows = currentPatternOf (live.settings).getRows();

    // Rows 12 to 15 go from 100 to 101, and no step reaches past the last row.
    for (int row = 0; row < rows.size(); ++row)
        EXPECT_EQ (rows[row]->getVelocity(), row >= 12 ? 101 : 100) << row;
}

TEST (BaseTable, staleAnchorsSelectNothing)
{
    struct Case
    {
        const char* name;
        std::function<void (LiveTable&)> steps;
    };

    // Each sequence sets an anchor by a click, a shift move or a shift-click, then moves the
    // cursor without extending the selection; afterwards the range must be the cursor cell alone.
    const Case cases[] = {
        { "wheel steps after a click",
          [] (LiveTable& t)
          {
              t.mouse.click (t.table, t.cell (3, 2));
              t.mouse.wheel (t.table, t.cell (3, 2), 0.0f, -1.0f);
              t.mouse.wheel (t.table, t.cell (3, 2), 0.0f, -1.0f);
          } },
        { "a wheel step after a shift selection",
          [] (LiveTable& t)
          {
              t.type (shiftKey (juce::KeyPress::downKey));
              t.type (shiftKey (juce::KeyPress::downKey));
              t.mouse.wheel (t.table, t.cell (3, 2), 0.0f, -1.0f);
          } },
        { "a plain key move after a shift selection",
          [] (LiveTable& t)
          {
              t.type (shiftKey (juce::KeyPress::rightKey));
              t.type (plainKey (juce::KeyPress::upKey));
          } },
        { "a move by the derived table after a click",
          [] (LiveTable& t)
          {
              t.mouse.click (t.table, t.cell (3, 2));
              t.source.advanceAfterEntry (true);
              t.source.advanceAfterEntry (true);
          } },
        { "a plain click after a shift-click",
          [] (LiveTable& t)
          {
              t.mouse.click (t.table, t.cell (5, 6), juce::ModifierKeys (shift));
              t.mouse.click (t.table, t.cell (8, 9));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LiveTable live;
        c.steps (live);

        EXPECT_FALSE (live.source.hasRangeSelection());
        EXPECT_EQ (live.source.getSelectionRange(), live.cursorCell());
    }
}

TEST (BaseTable, aRightClickInsideTheSelectionKeepsItAndOpensTheMenu)
{
    LiveTable live;
    // The range covers columns 3 to 6 and rows 2 to 8, with the cursor on (3, 2).
    live.source.selectRange (3, 2, 6, 8);

    // Cell (5, 4) lies inside the range, so the menu opens and both the cursor and the range stay.
    live.mouse.rightClick (live.table, live.cell (5, 4));

    EXPECT_EQ (live.source.popupMenus, 1);
    EXPECT_EQ (live.cursor(), juce::Point<int> (3, 2));
    EXPECT_EQ (live.source.getSelectionRange(), juce::Rectangle<int> (3, 2, 3, 6));

    // Cell (10, 12) lies outside: the cursor moves there, the range ends, and the menu still
    // opens.
    live.mouse.rightClick (live.table, live.cell (10, 12));

    EXPECT_EQ (live.source.popupMenus, 2);
    EXPECT_EQ (live.cursor(), juce::Point<int> (10, 12));
    EXPECT_FALSE (live.source.hasRangeSelection());
}

TEST (BaseTable, aDoubleClickOpensTheEditorOnTheClickedCellButNotOnARowNumber)
{
    LiveTable live;
    // A double-click on the row numbers opens no editor.
    live.mouse.doubleClick (live.table, live.cell (1, 7));
    EXPECT_FALSE (live.table.isCellEditorVisible());

    live.mouse.doubleClick (live.table, live.cell (9, 3));
    EXPECT_TRUE (live.table.isCellEditorVisible());
    EXPECT_EQ (live.cursor(), juce::Point<int> (9, 3));
    // The second double-click moves the cursor to (9, 3) and opens the editor over that cell.
    EXPECT_EQ (live.table.cellEditor.getBounds(), live.table.getCellPosition (9, 3, true));
}

TEST (BaseTable, theWheelMovesTheCursorAndShiftExtendsTheSelection)
{
    struct Case
    {
        const char* name;
        float deltaX, deltaY;
        int modifiers;
        juce::Point<int> cursor;
        juce::Rectangle<int> range;
    };

    // A negative y delta moves down, and a positive y or a positive x moves up; the pointer's cell
    // (8, 8) never places the cursor. With shift, the anchor stays on (4, 5) while the cursor
    // moves to (4, 6).
    const Case cases[] = {
        { "down",               0.0f, -1.0f, 0,     { 4, 6 }, { 4, 6, 0, 0 } },
        { "up",                 0.0f,  1.0f, 0,     { 4, 4 }, { 4, 4, 0, 0 } },
        { "sideways moves up",  1.0f,  0.0f, 0,     { 4, 4 }, { 4, 4, 0, 0 } },
        { "shift extends",      0.0f, -1.0f, shift, { 4, 6 }, { 4, 5, 0, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LiveTable live;
        live.mouse.wheel (live.table, live.cell (8, 8), c.deltaX, c.deltaY, juce::ModifierKeys (c.modifiers));

        EXPECT_EQ (live.cursor(), c.cursor);
        EXPECT_EQ (live.source.getSelectionRange(), c.range);
    }
}

TEST (BaseTable, hoveringTakesTheFocusOnlyWhileTheSettingIsOn)
{
    for (const auto setting : { true, false })
    {
        SCOPED_TRACE (setting);
        LiveTable live;
        juce::TextEditor elsewhere;
        elsewhere.setBounds (0, 0, 50, 20);
        live.desktop.window.addAndMakeVisible (elsewhere);
        elsewhere.grabKeyboardFocus();
        // With the setting on, moving over a cell takes the focus from the text editor; with it
        // off, the editor keeps the focus.
        live.settings.focusGridOnMouseOver = setting;

        live.mouse.move (live.table, live.cell (6, 6));

        EXPECT_EQ (live.table.hasKeyboardFocus (false), setting);
        live.desktop.window.removeChildComponent (&elsewhere);
    }
}

//==============================================================================
TEST (BaseTable, columnLayout)
{
    struct Case
    {
        const char* name;
        int lastColumn, firstHidden, lastHidden, width;
        std::vector<int> percentages;
        std::vector<int> widths;
    };

    // Visible widths from "#" on; an empty percentage list shares the width equally.
    const Case cases[] = {
        { "all thirteen columns",           13, -1, -1,  730, {},  { 20, 59, 59, 59, 59, 59, 59, 59, 59, 59, 59, 59, 61 } },
        { "columns 6 to 9 hidden",          13,  6,  9,  730, {},  { 20, 88, 88, 88, 88, 88, 88, 88, 94 } },
        { "the assign table's shares",       4, -1, -1,  730, { 16, 42, 42 }, { 20, 113, 298, 299 } },
        { "shares of visible columns",      13,  6,  9,  730, { 5, 5, 5, 5, 20, 20, 20, 20 },
                                                                { 20, 35, 35, 35, 35, 142, 142, 142, 144 } },
        { "a wider editor",                 13,  6,  9, 1168, {},  { 32, 142, 142, 142, 142, 142, 142, 142, 142 } },
    };

    // At 730 pixels the 20-pixel # column leaves 710. Twelve equal columns take 59 each with the
    // last at 61; eight take 88 with the last at 94. Percentages round down, as 16 percent of 710
    // = 113.6 gives 113, and the last column takes the remainder, 710 - 113 - 298 = 299. At 1168
    // the # column is 32, which is 20 × 1168 / 730, leaving 142 for each of the eight.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The rig's table ends at column id lastColumn; the assign case uses four columns.
        TableRig rig (c.lastColumn);
        auto& header = rig.table.getHeader();
        rig.settings.lookAndFeel.editorWidth = c.width;

        for (int id = c.firstHidden; id >= 0 && id <= c.lastHidden; ++id)
            header.setColumnVisible (id, false);

        // Equal shares are asked for only when no percentages are given.
        rig.table.minimumWidthColumns = c.percentages.empty();

        for (const auto p : c.percentages)
            rig.table.columnPercentages.add (p);

        rig.table.setBounds (0, 0, c.width, 340);
        rig.table.resized();

        std::vector<int> widths;
        auto total = 0;

        // Only visible columns are counted, by visible index, and their widths must add up to the
        // full width.
        for (int index = 0; index < header.getNumColumns (true); ++index)
        {
            widths.push_back (header.getColumnWidth (header.getColumnIdOfIndex (index, true)));
            total += widths.back();
        }

        EXPECT_EQ (widths, c.widths);
        EXPECT_EQ (total, c.width);
    }
}

TEST (BaseTable, nextVisibleColumnIdSkipsHiddenColumns)
{
    TableRig rig;

    for (int id = 6; id <= 9; ++id)
        rig.table.getHeader().setColumnVisible (id, false);

    // A visible id maps to itself and a hidden one to the next visible id, so 6 and 9 both give
    // 10; 13, the last column, and 14, past the table, come back unchanged.
    const std::pair<int, int> cases[] = { { 5, 5 }, { 6, 10 }, { 9, 10 }, { 13, 13 }, { 14, 14 } };

    for (const auto& [id, expected] : cases)
        EXPECT_EQ (rig.table.nextVisibleColumnId (id), expected) << id;
}

TEST (BaseTable, placeButtonOverColumnCoversTheVisibleColumnsInTheParent)
{
    TableRig rig;

    for (int id = 6; id <= 9; ++id)
        rig.table.getHeader().setColumnVisible (id, false);

    // The table sits at x 10 in its parent, which offsets every bounds below.
    rig.table.setBounds (10, 24, 730, 340);
    rig.table.resized();

    struct Case
    {
        int first, last;
        juce::Rectangle<int> bounds;
    };

    // "#" is 20 wide, every other visible column 88 and the last 94.
    const Case cases[] = {
        { 1, 4, { 30, 0, 352, 24 } },
        { 5, 5, { 382, 0, 88, 24 } },
        { 5, 0, { 382, 0, 88, 24 } },
        { 8, 8, { 646, 0, 94, 24 } },
        { 1, 1, { 30, 0, 88, 24 } },
    };

    // First and last count visible data columns from 1. Column 1 starts at 30, the table's 10 plus
    // the 20-pixel # column, and columns 1 to 4 span 4 × 88 = 352. Column 5 starts at 30 + 4 × 88
    // = 382; column 8 is the 94-pixel last column; a last of 0, below the first, covers the first
    // alone. Each label sits at y 0 with the given height of 24.
    for (const auto& c : cases)
    {
        LabelExtended label;
        rig.table.placeButtonOverColumn (label, c.first, c.last, 24, 0.4f);

        EXPECT_EQ (label.getBounds(), c.bounds) << c.first << " to " << c.last;
        // The label keeps the last argument as its font height factor.
        EXPECT_TRUE (label.hasFontHeight);
        EXPECT_DOUBLE_EQ (label.fontHeightFactor, 0.4f);
    }
}

TEST (BaseTable, setUpButtonMakesTheOwnerItsListenerOnce)
{
    struct Owner : juce::Component, juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override    { ++clicks; }
        int clicks = 0;
    };

    Owner owner;
    juce::TextButton button;
    // The second call, with an empty tooltip, must neither add the owner as a listener again nor
    // clear the first tooltip.
    setUpButton (owner, button, "{Q}", "Grid edit menu");
    setUpButton (owner, button, "{Q}", "");

    button.triggerClick();
    // triggerClick delivers the click through a posted message, so messages are pumped before
    // counting.
    ASSERT_TRUE (pumpPostedMessages());

    // A single counted click shows the owner listens only once.
    EXPECT_EQ (owner.clicks, 1);
    EXPECT_EQ (button.getButtonText(), "{Q}");
    EXPECT_EQ (button.getTooltip(), "Grid edit menu");
    // The button takes no keyboard focus, is visible, and is a child of the owner.
    EXPECT_FALSE (button.getWantsKeyboardFocus());
    EXPECT_TRUE (button.isVisible());
    EXPECT_EQ (button.getParentComponent(), &owner);

    juce::Component plain;
    juce::TextButton other;
    // An owner that is not a button listener still gets the button as its child.
    setUpButton (plain, other, "A", "");
    EXPECT_EQ (other.getParentComponent(), &plain);
}
