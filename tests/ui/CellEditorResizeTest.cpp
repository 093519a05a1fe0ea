#include "ShownEditor.h"
#include "ImageComparison.h"

// An open cell editor while the host resizes the editor's window, as a user meets it: the editor
// opened with keys through the window, the window and the editor set to a new size as a host
// sets them, then what the window shows at the cell and where the next keys go.

namespace
{
    constexpr int gate = PatternRow::gateColumn;
    constexpr int assignPattern = AssignSource::patternColumn;

    juce::KeyPress typed (char character)
    {
        return { character, {}, character };
    }

    juce::KeyPress named (int keyCode)
    {
        return { keyCode, {}, 0 };
    }

    /** An editor shown on the display at the design size, its song holding three patterns. */
    struct ResizeRig
    {
        ResizeRig()
        {
            settings().addNewPattern (false);
            settings().addNewPattern (false);
        }

        AppSettings& settings()    { return shown.settings(); }
        PatternTable& grid()       { return shown->patternComponent.table; }
        AssignTable& assign()      { return shown->assignComponent.assignTable; }

        /** The host's window first, then the editor in it, as a host hands a new size on. */
        void resizeTo (juce::Point<int> size)
        {
            shown.desktop.window.setSize (size.x, size.y);
            shown->setSize (size.x, size.y);
        }

        void moveGridCursor (int column, int row)
        {
            auto& source = shown->patternComponent.source;
            source.cursorColumn = column;
            source.cursorRow = row;
            source.clearSelection();
        }

        void setNote (int column, int row, const char* text)
        {
            const AppSettings::SongEdit lock (settings());
            settings().engine.getCurrentPattern()->getRow (row)->setNoteFromText (column - PatternRow::firstNoteColumn, text);
        }

        juce::String cell (int column, int row)
        {
            const AppSettings::SongLock lock (settings());
            return settings().engine.getCurrentPattern()->getRow (row)->getCellText (column);
        }

        /** A click on the tab's button, then the refresh tick that hands the focus to the page. */
        void showTab (int index)
        {
            auto& button = *shown->tabs.getTabbedButtonBar().getTabButton (index);
            Mouse (shown.desktop).click (button, button.getLocalBounds().getCentre());
            shown.tick();
        }

        EditorSettingsFile file;
        ShownEditor shown;
    };

    /** The cell editor lies over the cursor cell, its text scaled to it, and the window shows
        it there: the window's pixels at the cell are the editor's own, not cut off and not
        covered. */
    void expectEditorOverCell (ResizeRig& rig, BaseTable& table, int column, int row)
    {
        auto& editor = table.cellEditor;
        ASSERT_TRUE (table.isCellEditorVisible());
        EXPECT_TRUE (editor.hasKeyboardFocus (false));

        const auto cell = table.getCellPosition (column, row, true);
        EXPECT_EQ (editor.getBounds(), cell);
        EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 0.9f * (float) cell.getHeight());

        auto& window = rig.shown.desktop.window;
        const auto inWindow = window.getLocalArea (&table, cell);
        ASSERT_TRUE (window.getLocalBounds().contains (inWindow)) << inWindow.toString();
        EXPECT_TRUE (samePixels (window.createComponentSnapshot (inWindow), editor.createComponentSnapshot (editor.getLocalBounds())));
    }

    struct Resize
    {
        const char* name;
        juce::Point<int> from, to;
        bool wide;
        int row;
    };

    /** From the design size up to the default size and beyond, and back down to narrow layouts;
        the last row's cell is the one a shrink takes furthest from where it was. */
    const Resize resizes[] = {
        { "wider, to the default size",        { 730, 530 },   { 1200, 800 },  true,  15 },
        { "wider still",                       { 1200, 800 },  { 1460, 1000 }, true,  8 },
        { "narrower, the wide layout kept",    { 1460, 1000 }, { 1168, 700 },  true,  0 },
        { "narrower, to the narrow layout",    { 1200, 800 },  { 1000, 600 },  false, 3 },
        { "narrower, to the design size",      { 1200, 800 },  { 730, 530 },   false, 15 },
    };
}

//==============================================================================
TEST (CellEditorResize, anOpenGateEditorFollowsItsCellAndReturnWritesThatCell)
{
    for (const auto& r : resizes)
    {
        SCOPED_TRACE (r.name);
        ResizeRig rig;
        rig.resizeTo (r.from);
        rig.moveGridCursor (gate, r.row);
        rig.shown.type (typed ('7'));
        ASSERT_TRUE (rig.grid().isCellEditorVisible());

        rig.resizeTo (r.to);

        ASSERT_EQ (rig.shown->getBounds(), juce::Rectangle<int> (r.to.x, r.to.y));
        EXPECT_EQ (rig.settings().wideGridLayout, r.wide);
        expectEditorOverCell (rig, rig.grid(), gate, r.row);

        rig.shown.type (typed ('5'));
        EXPECT_EQ (rig.grid().cellEditor.getText(), "75");
        rig.shown.type (named (juce::KeyPress::returnKey));

        EXPECT_FALSE (rig.grid().isCellEditorVisible());

        for (int row = 0; row < Pattern::numRows; ++row)
            EXPECT_EQ (rig.cell (gate, row), row == r.row ? "75" : "100") << "row " << row;
    }
}

TEST (CellEditorResize, aShrinkThatHidesTheEditorsNoteColumnClosesItAsEscapeDoes)
{
    struct Case
    {
        const char* name;
        int column, row;
        juce::Point<int> to;
        /** Where the cursor goes from the hidden column, and what 5 and Return leave there. */
        int cursorColumn;
        const char* cursorCellAfter;
    };

    // A digit in a note cell is its note index; in the gate cell it opens the editor with it.
    const Case cases[] = {
        { "Col 5 at the design size",       6, 4,  { 730, 530 },  5,    "5" },
        { "Col 8 just below the wide width", 9, 11, { 1167, 700 }, gate, "5" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ResizeRig rig;
        rig.resizeTo ({ 1200, 800 });
        rig.setNote (c.column, c.row, "3");
        rig.moveGridCursor (c.column, c.row);
        rig.shown.type (named (juce::KeyPress::F2Key));
        rig.shown.typeText ("4+2");
        ASSERT_EQ (rig.grid().cellEditor.getText(), "4+2");

        rig.resizeTo (c.to);

        ASSERT_FALSE (rig.settings().wideGridLayout);
        ASSERT_FALSE (rig.grid().getHeader().isColumnVisible (c.column));
        EXPECT_FALSE (rig.grid().isCellEditorVisible());
        EXPECT_TRUE (rig.grid().cellEditor.isEmpty());
        EXPECT_TRUE (rig.grid().hasKeyboardFocus (false));
        EXPECT_EQ (rig.cell (c.column, c.row), "3");

        // The next keys are the grid's, on the cell the cursor now shows.
        rig.shown.type (typed ('5'));
        rig.shown.type (named (juce::KeyPress::returnKey));

        EXPECT_FALSE (rig.grid().isCellEditorVisible());
        EXPECT_EQ (rig.cell (c.column, c.row), "3");
        EXPECT_EQ (rig.cell (c.cursorColumn, c.row), c.cursorCellAfter);
    }
}

TEST (CellEditorResize, anOpenAssignPatternEditorFollowsItsCellAndReturnWritesThatTrigger)
{
    for (const auto& r : resizes)
    {
        SCOPED_TRACE (r.name);
        ResizeRig rig;
        rig.settings().gridNumbersFromZero = true;

        {
            const AppSettings::SongEdit lock (rig.settings());
            auto& song = rig.settings().song;
            removeAllTriggers (song);

            for (int note = 60; note < 76; ++note)
                appendTrigger (song).setNote (note);

            for (auto* trigger : song.getTriggers())
                trigger->setPatternByIndex (0);
        }

        rig.resizeTo (r.from);
        rig.showTab (1);
        ASSERT_TRUE (rig.assign().hasKeyboardFocus (false));
        auto& source = rig.shown->assignComponent.assignSource;
        source.cursorColumn = assignPattern;
        source.cursorRow = r.row;
        source.clearSelection();
        rig.shown.type (named (juce::KeyPress::F2Key));
        rig.shown.type (typed ('2'));
        ASSERT_EQ (rig.assign().cellEditor.getText(), "2");

        rig.resizeTo (r.to);

        expectEditorOverCell (rig, rig.assign(), assignPattern, r.row);

        rig.shown.type (named (juce::KeyPress::returnKey));

        EXPECT_FALSE (rig.assign().isCellEditorVisible());
        const AppSettings::SongLock lock (rig.settings());

        for (int row = 0; row < AssignSource::maxTriggers; ++row)
            EXPECT_EQ (rig.settings().song.getTrigger (row)->getPatternIndex(), row == r.row ? 2 : 0) << "row " << row;
    }
}
