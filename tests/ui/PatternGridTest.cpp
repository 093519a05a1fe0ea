/*
 * Tests of the PATTERN page built through PageRig, which owns a temporary home, an AppSettings
 * with a chosen theme, and a PatternComponent bound to those settings and sized as inside an
 * editor. Members are constructed in declaration order and destroyed in reverse, so the page is
 * destroyed before the settings it points to. Tests change the current pattern through edit, which
 * holds the song edit lock, and read rows back as copied values under the song lock. They then
 * query the page's PatternSource (cell descriptions, row states, cursor moves), the page's header,
 * labels and layout, or the pixels of a snapshot taken by the theme-parameterised GridPixels
 * fixture.
 */
#include "TableTestSupport.h"
#include "core/model/Pattern.h"
#include "ui/PatternComponent.h"

// The PATTERN page: what each cell draws, the row states, the layout on the scaled design, the
// lane labels, wrapping into the chain, and the pixels of the rendered grid in both themes.

namespace
{
    /** A model root with the dark theme and a PATTERN page at the size it has inside an editor
        of the given size. */
    struct PageRig
    {
        // The defaults are the design size, which setEditorSize divides by, so a default rig lays
        // the page out at scale 1. The theme is set before the look-and-feel is attached and
        // before the first layout.
        explicit PageRig (int editorWidth = 730, int editorHeight = 530, const juce::String& theme = "Dark")
        {
            settings.setTheme (theme);
            page.setLookAndFeel (&settings.lookAndFeel);
            setEditorSize (editorWidth, editorHeight);
        }

        // Runs in the destructor body, so the page lets go of the settings' look-and-feel before
        // any member is destroyed.
        ~PageRig()
        {
            page.setLookAndFeel (nullptr);
        }

        /** The page as the editor lays it out: the tab area of 400 x 345 design units less the
            tab bar of 30 pixels. */
        void setEditorSize (int width, int height)
        {
            // The look-and-feel's editor size is set before the page is sized. For example, 1460 x
            // 530 gives a page of 1460 / 730 * 400 = 800 by 345 - 30 = 315 pixels.
            settings.lookAndFeel.editorWidth = width;
            settings.lookAndFeel.editorHeight = height;
            page.setSize ((int) ((float) width / 730.0f * 400.0f), (int) ((float) height / 530.0f * 345.0f) - 30);
            // setSize calls resized only when the size changes, so this call lays the page out
            // again even when a new editor size leaves the page's pixel size the same.
            page.resized();
        }

        /** Runs the change on the current pattern under the song lock and the engine lock. */
        void edit (const std::function<void (Pattern&)>& change)
        {
            // The lock lasts only for this scope, so the change is finished and the lock released
            // before edit returns.
            const AppSettings::SongEdit lock (settings);
            change (*settings.engine.getCurrentPattern());
        }

        PatternRow& row (int index)
        {
            // Takes no lock of its own; rowValues holds the song lock around its use.
            return *currentPatternOf (settings).getRow (index);
        }

        /** The row's values as a paint copies them, under the song lock. */
        PatternSource::RowValues rowValues (int index)
        {
            const AppSettings::SongLock lock (settings);
            // The values are copied while the lock is held, so the caller can use them after the
            // lock is released.
            return PatternSource::RowValues::of (row (index));
        }

        ScopedTemporaryHome home;
        AppSettings settings;
        PatternComponent page { &settings };
    };

    // Takes the cell of row 0 with its y set to 0, shifted by the table's x. This gives the
    // column's horizontal span in page coordinates, which the label layout is checked against.
    juce::Rectangle<int> columnBounds (PatternTable& table, int columnId)
    {
        return table.getCellPosition (columnId, 0, true).withY (0).translated (table.getX(), 0);
    }
}

//==============================================================================
TEST (PatternSource, valueCells)
{
    struct Case
    {
        const char* name;
        int column;
        std::function<void (PatternRow&)> set;
        bool repeatView, rowDisabled;
        const char* text;
        double barFraction;
        // A pointer to a colour member, read from the rig's own look-and-feel, so the expected
        // colour follows whatever theme the rig uses.
        juce::Colour LookAndFeel1::* colour;
        float mark;
        bool drawn, rowHoldsNote;
    };

    const auto gate = [] (int g) { return [g] (PatternRow& r) { r.setGate (g); }; };
    // Calls setValue (2, 1, false) on the row before the given setter; the "a note in the row
    // counts" case expects this to make rowHoldsNote true.
    const auto withNote = [] (std::function<void (PatternRow&)> set) { return [set] (PatternRow& r) { r.setValue (2, 1, false); set (r); }; };
    const auto nothing = [] (PatternRow&) {};

    // The bar length is barFraction times the 60-pixel width. For example, gate 200 gives (int)
    // (2.0 * 60) = 120 with a mark of 0.125, and repeat 1 in the repeat view gives (int) (60 / 3)
    // = 20 even though no box is drawn.
    const Case cases[] = {
        { "gate 5 fills 5 %",                10, gate (5),    false, false, "5",    0.05, &LookAndFeel1::gridGate, 0.0f,   true, false },
        { "gate 100 fills the cell, no mark", 10, gate (100), false, false, "100",  1.0,  &LookAndFeel1::gridGate, 0.0f,   true, false },
        { "gate 200 marks an eighth",        10, gate (200),  false, false, "200",  2.0,  &LookAndFeel1::gridGate, 0.125f, true, false },
        { "gate 1600 marks all of it",       10, gate (1600), false, false, "1600", 16.0, &LookAndFeel1::gridGate, 1.0f,   true, false },
        { "no mark beyond the steps",        10, gate (200),  false, true,  "200",  2.0,  &LookAndFeel1::gridGate, 0.0f,   true, false },
        { "a note in the row counts",        10, withNote (gate (100)), false, false, "100", 1.0, &LookAndFeel1::gridGate, 0.0f, true, true },
        { "velocity 0",                      11, [] (PatternRow& r) { r.setVelocity (0); },   false, false, "0",   0.0, &LookAndFeel1::gridVel, 0.0f, true, false },
        { "velocity 127",                    11, [] (PatternRow& r) { r.setVelocity (127); }, false, false, "127", 1.0, &LookAndFeel1::gridVel, 0.0f, true, false },
        { "offset 0 shows no box",           12, nothing, false, false, "", 0.0, &LookAndFeel1::gridStartOffset, 0.0f, false, false },
        { "offset 67 fills the cell",        12, [] (PatternRow& r) { r.setStartOffset (67); }, false, false, "67", 1.0, &LookAndFeel1::gridStartOffset, 0.0f, true, false },
        { "repeat 1 shows no box",           12, nothing, true, false, "", 1.0 / 3.0, &LookAndFeel1::repeatColour, 0.0f, false, false },
        { "repeat 3 fills the cell",         12, [] (PatternRow& r) { r.setRepeat (3); }, true, false, "3", 1.0, &LookAndFeel1::repeatColour, 0.0f, true, false },
        { "no CC value shows nothing",       13, nothing, false, false, "", 0.0, &LookAndFeel1::gridCc, 0.0f, false, true },
        { "CC 0 shows a box and no bar",     13, [] (PatternRow& r) { r.setCcValue (r.pattern->getLastCc(), 0); },   false, false, "0",   0.0, &LookAndFeel1::gridCc, 0.0f, true, true },
        { "CC 127 fills the cell",           13, [] (PatternRow& r) { r.setCcValue (r.pattern->getLastCc(), 127); }, false, false, "127", 1.0, &LookAndFeel1::gridCc, 0.0f, true, true },
        { "a CC of another lane is not shown", 13, [] (PatternRow& r) { r.setCcValue (r.pattern->getLastCc() + 1, 90); }, false, false, "", 0.0, &LookAndFeel1::gridCc, 0.0f, false, true },
    };

    // Gate 5 gives (int) (0.05 * 60) = 3 pixels of bar.
    constexpr int width = 60;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PageRig rig;
        // A fresh rig for each case, so no edit from an earlier case carries over. Row 3 is
        // changed and then read back as a copy.
        rig.edit ([&] (Pattern& p) { c.set (*p.getRow (3)); });

        const auto cell = PatternSource::describeValueCell (rig.rowValues (3), c.column, width,
                                                            c.repeatView, c.rowDisabled, rig.settings.lookAndFeel);

        EXPECT_EQ (cell.text, juce::String (c.text));
        // The expected length is truncated with the same int cast as the bar length, so fractional
        // pixels are dropped on both sides.
        EXPECT_EQ (cell.barLength, (int) (c.barFraction * width));
        EXPECT_EQ (cell.colour, rig.settings.lookAndFeel.*c.colour);
        EXPECT_FLOAT_EQ (cell.mark, c.mark);
        EXPECT_EQ (cell.drawn, c.drawn);
        EXPECT_EQ (cell.rowHoldsNote, c.rowHoldsNote);
    }
}

TEST (PatternSource, theOffsetCellShowsTheShuffleOnOddRows)
{
    PageRig rig;
    rig.edit ([] (Pattern& p) { p.setShuffle (30); });

    const auto& lf = rig.settings.lookAndFeel;
    // The shuffle is a pattern value, not a row value. With a cell 67 wide, the odd row shows it
    // in the offset column while the even row draws no box there.
    const auto odd = PatternSource::describeValueCell (rig.rowValues (1), 12, 67, false, false, lf);
    const auto even = PatternSource::describeValueCell (rig.rowValues (2), 12, 67, false, false, lf);

    EXPECT_EQ (odd.text, "20");
    EXPECT_EQ (odd.barLength, 20);
    EXPECT_FALSE (even.drawn);
}

TEST (PatternSource, anEmptyNoteCellShowsAFaintDashThatVanishesBeyondTheSteps)
{
    const auto text = juce::Colour (0xFFE0D0C0);

    // An empty note shows as a dash at alpha 0x33 inside the steps and alpha 0 beyond them. Any
    // other note text keeps the given colour whether or not the row is beyond the steps.
    EXPECT_EQ (PatternSource::noteTextColour ("-", text, false), text.withAlpha ((juce::uint8) 0x33));
    EXPECT_EQ (PatternSource::noteTextColour ("-", text, true).getAlpha(), 0);
    EXPECT_EQ (PatternSource::noteTextColour ("3+12", text, true), text);
}

TEST (PatternSource, rowStates)
{
    struct Case
    {
        const char* name;
        int playingStep, cursorRow, row, expected;
    };

    // The expected codes, as the case names use them: 0 is a plain row, 1 is every fourth row, 2
    // is the cursor row and 3 is the playing row. Higher codes win over lower ones. Row 12 beyond
    // the 8 steps still gets 1.
    const Case cases[] = {
        { "the playing row wins over the cursor",        4, 4, 4, 3 },
        { "the playing row wins over every fourth row",  8, 0, 8, 3 },
        { "the cursor row wins over every fourth row",  -1, 8, 8, 2 },
        { "nothing playing leaves the cursor row",      -1, 5, 5, 2 },
        { "every fourth row",                           -1, 5, 12, 1 },
        { "a plain row",                                 2, 5, 7, 0 },
        { "a row beyond the steps keeps its state",     -1, 0, 15, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PageRig rig;
        rig.edit ([] (Pattern& p) { p.setSteps (8); });
        // A playingStep of -1 means nothing is playing.
        rig.settings.uiSync.playingStep = c.playingStep;
        rig.page.source.setCursorRow (c.cursorRow);

        EXPECT_EQ (rig.page.source.getRowState (c.row, true), c.expected);
        // Both values of the second argument must give the same state.
        EXPECT_EQ (rig.page.source.getRowState (c.row, false), c.expected);
    }
}

TEST (PatternSource, rowsBeyondTheStepsAreDisabledButStayReachable)
{
    PageRig rig;
    rig.edit ([] (Pattern& p) { p.setSteps (8); });
    auto& source = rig.page.source;

    EXPECT_FALSE (source.isRowDisabled (7));
    // With 8 steps, rows 0 to 7 are enabled and row 8 onwards is disabled, including every column
    // of row 15.
    EXPECT_TRUE (source.isRowDisabled (8));
    EXPECT_TRUE (source.isCellDisabled (15, 10));

    source.setCursorRow (12);
    // The cursor still reaches a disabled row, and the test expects getLastEnabledRow to report 15
    // whatever the step count.
    EXPECT_EQ (source.getCurrentRow(), 12);
    EXPECT_EQ (source.getLastEnabledRow(), 15);
}

TEST (PatternSource, wrappingPastTheLastRowMovesToTheNextPatternOfTheChainOnlyWhenAsked)
{
    for (const auto chained : { false, true })
    {
        SCOPED_TRACE (chained ? "chained wrapping" : "plain wrapping");
        PageRig rig;
        // Adds a second pattern and makes it current. The block below marks that pattern as
        // chained after pattern 0 and then returns to pattern 0, so the chain runs from 0 to 1.
        rig.settings.addNewPattern (true);

        {
            const AppSettings::SongEdit lock (rig.settings);
            rig.settings.engine.getCurrentPattern()->setChainAfterPrevious (true);
            rig.settings.engine.setCurrentPatternIndex (0, true);
        }

        // The host parameters follow only once the engine lock is let go.
        int pushes = 0;
        rig.settings.onPatternChanged = [&]
        {
            // The callback checks that the engine lock is not held by this thread when the host
            // parameters are pushed.
            EXPECT_FALSE (rig.settings.engine.engineLock.isHeldByCurrentThread());
            ++pushes;
        };

        rig.settings.gridWrapping = true;
        rig.settings.gridWrappingChained = chained;
        auto& source = rig.page.source;
        source.setCursorRow (15);
        // Moving down from row 15 with wrapping on lands on row 0. Only chained wrapping also
        // moves to pattern 1 and fires onPatternChanged once.
        source.moveCursorRow (1);

        EXPECT_EQ (source.getCurrentRow(), 0);
        EXPECT_EQ (currentPatternIndexOf (rig.settings), chained ? 1 : 0);
        EXPECT_EQ (pushes, chained ? 1 : 0);

        // Moving back up from row 0 lands on row 15 of pattern 0 in both modes; in chained mode
        // this returns from pattern 1.
        source.moveCursorRow (-1);
        EXPECT_EQ (source.getCurrentRow(), 15);
        EXPECT_EQ (currentPatternIndexOf (rig.settings), 0);
    }
}

//==============================================================================
TEST (PatternComponent, builtWithItsColumnsLabelsAndButton)
{
    PageRig rig;
    auto& header = rig.page.table.getHeader();

    // The column ids used by the other tests: 1 is the row number, 2 to 9 are the eight note
    // columns, and 10 to 13 are gate, velocity, offset and CC.
    ASSERT_EQ (header.getNumColumns (false), 13);
    EXPECT_EQ (header.getColumnName (1), "#");
    EXPECT_EQ (header.getColumnName (2), "Col 1");
    EXPECT_EQ (header.getColumnName (9), "Col 8");
    EXPECT_EQ (header.getColumnName (10), "Gate");
    EXPECT_EQ (header.getColumnName (11), "Vel");
    EXPECT_EQ (header.getColumnName (12), "Offset");
    EXPECT_EQ (header.getColumnName (13), "CC");

    EXPECT_EQ (rig.page.getName(), "PatternComponent");
    EXPECT_EQ (rig.page.table.getName(), "PatternTable");
    EXPECT_TRUE (rig.page.table.getWantsKeyboardFocus());
    EXPECT_FALSE (rig.page.menuButton->getWantsKeyboardFocus());
    EXPECT_EQ (rig.page.menuButton->getButtonText(), "{Q}");
    // A new page starts with the cursor on the first note column, at row 0.
    EXPECT_EQ (rig.page.source.getCurrentColumn(), 2);
    EXPECT_EQ (rig.page.source.getCurrentRow(), 0);

    for (auto* label : { &rig.page.eventsLabel, &rig.page.gateLabel, &rig.page.velLabel, &rig.page.offsetLabel, &rig.page.ccLabel })
    {
        EXPECT_EQ (label->getParentComponent(), &rig.page) << label->getText();
        EXPECT_TRUE (label->isVisible());
    }
}

TEST (PatternComponent, layoutOnTheScaledDesign)
{
    struct Case
    {
        int editorWidth, editorHeight;
        bool wide;
    };

    // 1167 / 730 < 1.6 <= 1168 / 730 in single precision.
    for (const auto& c : { Case { 730, 530, false }, Case { 1167, 530, false }, Case { 1168, 530, true },
                           Case { 1460, 530, true }, Case { 1200, 800, true } })
    {
        SCOPED_TRACE (juce::String (c.editorWidth) + " x " + juce::String (c.editorHeight));
        PageRig rig (c.editorWidth, c.editorHeight);
        auto& page = rig.page;
        auto& table = page.table;
        const auto width = page.getWidth();
        const auto height = page.getHeight();
        const auto sx = (float) c.editorWidth / 730.0f;
        const auto sy = (float) c.editorHeight / 530.0f;
        // Sixteen rows share the page height with the header band, which takes the remainder. For
        // example, a page 315 high gives rows of 18 and a band of 315 - 288 = 27.
        const auto rowHeight = height / 17;
        const auto band = height - 16 * rowHeight;

        EXPECT_EQ (rig.settings.wideGridLayout, c.wide);
        // The narrow layout hides note columns 6 to 9 and keeps 9 columns visible; the wide layout
        // keeps all 13.
        EXPECT_EQ (table.getHeader().getNumColumns (true), c.wide ? 13 : 9);

        for (int id = 6; id <= 9; ++id)
            EXPECT_EQ (table.getHeader().isColumnVisible (id), c.wide);

        EXPECT_EQ (table.getRowHeight(), rowHeight);
        EXPECT_EQ (table.getBounds(), juce::Rectangle<int> (0, band, width, height));
        EXPECT_EQ (table.getCellPosition (2, 15, true).getBottom() + band, height);

        // The events label spans the note columns from 2 to the last visible one, which is 5 when
        // narrow and 9 when wide.
        const auto lastNote = c.wide ? 9 : 5;
        const auto over = [&] (LabelExtended& label, int firstId, int lastId)
        {
            const auto first = columnBounds (table, firstId);
            const auto last = columnBounds (table, lastId);
            EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (first.getX(), 0, last.getRight() - first.getX(), band))
                << label.getText();
            EXPECT_DOUBLE_EQ (label.fontHeightFactor, 0.4f);
        };

        over (page.eventsLabel, 2, lastNote);
        over (page.gateLabel, 10, 10);
        over (page.velLabel, 11, 11);
        over (page.offsetLabel, 12, 12);
        over (page.ccLabel, 13, 13);

        // The button is scaled from 30 x 16 design units and centred in the band. At 730 x 530 it
        // is 30 x 16 at y (27 - 16) / 2 = 5.
        const auto buttonHeight = (int) (sy * 16.0f);
        EXPECT_EQ (page.menuButton->getBounds(),
                   juce::Rectangle<int> (0, (band - buttonHeight) / 2, (int) (sx * 30.0f), buttonHeight));
        // The button must be the last child, so it is painted above the labels and the table.
        EXPECT_EQ (page.getIndexOfChildComponent (page.menuButton.get()), page.getNumChildComponents() - 1);
    }
}

TEST (PatternComponent, narrowingMovesTheCursorAndTheAnchorOutOfHiddenColumns)
{
    struct Case
    {
        int column, expected;
    };

    // When the page narrows, columns 6 and 7 move to 5 and columns 8 and 9 move to 10, the nearest
    // visible column on each side. Visible columns stay where they are.
    for (const auto& c : { Case { 2, 2 }, Case { 5, 5 }, Case { 6, 5 }, Case { 7, 5 }, Case { 8, 10 },
                           Case { 9, 10 }, Case { 10, 10 }, Case { 13, 13 } })
    {
        SCOPED_TRACE (c.column);
        PageRig rig (1460, 530);
        auto& source = rig.page.source;
        source.setCursorColumn (c.column);
        // A selection in the same column, so the anchor has to move with the cursor.
        source.selectRange (c.column, 3, c.column, 6);

        rig.setEditorSize (730, 530);

        EXPECT_EQ (source.getCurrentColumn(), c.expected);
        EXPECT_EQ (source.anchorColumn, c.expected);
        EXPECT_TRUE (rig.page.table.getHeader().isColumnVisible (source.getCurrentColumn()));
    }
}

TEST (PatternComponent, aPressOnTheOffsetLabelTogglesTheRepeatView)
{
    PageRig rig;
    OnDesktop desktop (rig.page);
    Mouse mouse (desktop);
    auto& sync = rig.settings.uiSync;
    const auto centre = rig.page.offsetLabel.getLocalBounds().getCentre();
    sync.clear (UiSync::offsetColumnChanged);
    sync.clear (UiSync::laneLabelsChanged);

    // A press on another lane label changes nothing and raises no flag.
    mouse.click (rig.page.velLabel, rig.page.velLabel.getLocalBounds().getCentre());
    EXPECT_FALSE (rig.settings.repeatView);
    EXPECT_FALSE (sync.isRaised (UiSync::laneLabelsChanged));

    mouse.click (rig.page.offsetLabel, centre);
    EXPECT_TRUE (rig.settings.repeatView);
    // clear returns whether the flag was raised, so these checks also reset both flags.
    EXPECT_TRUE (sync.clear (UiSync::offsetColumnChanged));
    EXPECT_TRUE (sync.clear (UiSync::laneLabelsChanged));

    // The label text changes only when updateLaneLabels runs, not on the press itself.
    rig.page.updateLaneLabels();
    EXPECT_EQ (rig.page.offsetLabel.getText(), "REPEAT");

    mouse.click (rig.page.offsetLabel, centre);
    EXPECT_FALSE (rig.settings.repeatView);
    rig.page.updateLaneLabels();
    EXPECT_EQ (rig.page.offsetLabel.getText(), "OFFSET");
}

TEST (PatternComponent, theOffsetLabelLightsWhenTheLaneItHidesHoldsData)
{
    struct Case
    {
        const char* name;
        bool repeatView;
        std::function<void (Pattern&)> set;
        bool lit;
    };

    // The label lights only when the lane it hides holds data: repeats in the offset view, and
    // offsets or the shuffle in the repeat view. Data in the lane it shows does not light it.
    const Case cases[] = {
        { "offset view, no repeats",          false, [] (Pattern&) {},                                      false },
        { "offset view, a repeat of 2",       false, [] (Pattern& p) { p.getRow (9)->setRepeat (2); },         true },
        { "offset view, only offsets",        false, [] (Pattern& p) { p.getRow (2)->setStartOffset (10); },   false },
        { "repeat view, an offset",           true,  [] (Pattern& p) { p.getRow (2)->setStartOffset (10); },   true },
        { "repeat view, the shuffle's offset", true, [] (Pattern& p) { p.setShuffle (50); },                true },
        { "repeat view, only repeats",        true,  [] (Pattern& p) { p.getRow (9)->setRepeat (3); },         false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PageRig rig;
        rig.settings.repeatView = c.repeatView;
        rig.edit (c.set);

        rig.page.updateLaneLabels();

        auto& label = rig.page.offsetLabel;
        EXPECT_EQ (label.hasTextColour, c.lit);

        if (c.lit)
        {
            const auto active = rig.settings.lookAndFeel.buttonTextActive;
            // Red, green and blue are each multiplied by 0.9090909 and truncated; alpha is
            // unchanged.
            EXPECT_EQ (label.textColour, juce::Colour ((juce::uint8) (active.getRed() * 0.9090909),
                                                       (juce::uint8) (active.getGreen() * 0.9090909),
                                                       (juce::uint8) (active.getBlue() * 0.9090909), active.getAlpha()));
        }
    }
}

//==============================================================================
namespace
{
    // The parameter is the theme name, passed to the rig and used to name each instance.
    class GridPixels : public testing::TestWithParam<const char*>
    {
    protected:
        /** The page 800 pixels wide on a design-size editor: 8 data columns of 97 pixels. */
        GridPixels() : rig (730, 530, GetParam())
        {
            // Resized after the rig laid out the design size, so the look-and-feel still holds 730
            // x 530 while the page is 800 x 340.
            rig.page.setSize (800, 340);
            rig.page.resized();
        }

        juce::Image render()
        {
            return rig.page.createComponentSnapshot (rig.page.getLocalBounds());
        }

        /** A point of the cell, from its left edge and its vertical centre, in page pixels. */
        juce::Point<int> inCell (int column, int row, int fromLeft)
        {
            // Cell positions are relative to the table, so only the table's y is added; the layout
            // tests show the table at x 0.
            const auto cell = rig.page.table.getCellPosition (column, row, true).translated (0, rig.page.table.getY());
            return { cell.getX() + fromLeft, cell.getCentreY() };
        }

        PageRig rig;
        LookAndFeel1& lf = rig.settings.lookAndFeel;
    };

    INSTANTIATE_TEST_SUITE_P (Themes, GridPixels, testing::Values ("Light", "Dark"),
                              [] (const auto& testCase) { return std::string (testCase.param); });
}

TEST_P (GridPixels, thePlayingRowIsFilledInItsColour)
{
    // Row 5 plays and row 6 does not, so the plain sample shows the row's background.
    rig.settings.uiSync.playingStep = 5;
    const auto image = render();

    const auto at = inCell (3, 5, 4);
    EXPECT_TRUE (colourNear (image.getPixelAt (at.x, at.y), lf.gridPlayingRow));

    const auto plain = inCell (3, 6, 4);
    EXPECT_TRUE (colourNear (image.getPixelAt (plain.x, plain.y), lf.gridBg));
}

TEST_P (GridPixels, aGateBarEndsAtItsShareOfTheCell)
{
    // Gate 25 in a cell 97 pixels wide: the bar covers (int) (24 / 97 * 91) = 22 pixels from x 3.
    rig.edit ([] (Pattern& p)
    {
        p.getRow (2)->setValue (2, 1, false);
        p.getRow (2)->setGate (25);
    });

    const auto image = render();
    // Samples 2 pixels before the bar's end and 2 pixels past it, at 23 and 27 pixels from the
    // cell's left edge.
    const auto bar = inCell (10, 2, 3 + 22 - 2);
    const auto past = inCell (10, 2, 3 + 22 + 2);

    // A drawn bar shows as the gate colour blended into the background at 0.9.
    EXPECT_TRUE (colourNear (image.getPixelAt (bar.x, bar.y), blend (lf.gridGate, lf.gridBg, 0.9f)));
    EXPECT_TRUE (colourNear (image.getPixelAt (past.x, past.y), lf.gridBg));
}

TEST_P (GridPixels, rowsBeyondTheStepsAreDimmed)
{
    rig.edit ([] (Pattern& p)
    {
        // With 8 steps, row 6 is inside the steps and row 9 is beyond them; both hold the same
        // gate so that only the dimming differs.
        p.setSteps (8);

        for (const auto row : { 6, 9 })
        {
            p.getRow (row)->setValue (2, 1, false);
            p.getRow (row)->setGate (100);
        }
    });

    const auto image = render();
    const auto inside = inCell (10, 6, 10);
    const auto beyond = inCell (10, 9, 10);

    EXPECT_TRUE (colourNear (image.getPixelAt (inside.x, inside.y), blend (lf.gridGate, lf.gridBg, 0.9f)));
    // Beyond the steps the same bar is blended at only 0.2.
    EXPECT_TRUE (colourNear (image.getPixelAt (beyond.x, beyond.y), blend (lf.gridGate, lf.gridBg, 0.2f)));

    // The marked row 12 beyond the steps: its highlight at 0.4.
    const auto marked = inCell (3, 12, 4);
    EXPECT_TRUE (colourNear (image.getPixelAt (marked.x, marked.y), blend (lf.gridHighlightRow, lf.gridBg, 0.4f)));
}

TEST_P (GridPixels, aPaintAfterThePatternWasReplacedShowsTheNewPattern)
{
    // The snapshot is thrown away; it only makes the grid paint once before every pattern is
    // replaced.
    render();

    // A state restore swaps every pattern: the grid keeps none of the old ones.
    rig.settings.loadDemoSong();
    // The gate value is set before the note in the row, the reverse of
    // aGateBarEndsAtItsShareOfTheCell; the same bar is expected.
    rig.edit ([] (Pattern& p) { p.getRow (2)->setGate (25); p.getRow (2)->setValue (2, 1, false); });

    const auto image = render();
    const auto bar = inCell (10, 2, 3 + 22 - 2);
    EXPECT_TRUE (colourNear (image.getPixelAt (bar.x, bar.y), blend (lf.gridGate, lf.gridBg, 0.9f)));
}

TEST_P (GridPixels, rowsThatThePatternDoesNotHaveDrawNothing)
{
    const juce::Colour background (0xFF203040);

    // -1, 16 and 1000 lie outside rows 0 to 15; each is tried in a note, gate and CC column.
    for (const auto row : { -1, 16, 1000 })
    {
        for (const auto column : { 2, 10, 13 })
        {
            const auto image = renderImage (60, 20, background, [&] (juce::Graphics& g)
            {
                // Paints straight into a 60 x 20 image filled with the background. Any pixel
                // painted at the left, middle or right of the centre line would fail the check.
                rig.page.source.paintCellContent (g, row, column, 60, 20, juce::Colours::white, false);
            });

            for (const auto x : { 2, 30, 57 })
                EXPECT_EQ (image.getPixelAt (x, 10), background) << "row " << row << ", column " << column;
        }
    }
}
