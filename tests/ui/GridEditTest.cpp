/*
 * Drives a real ZelkAudioProcessor and its editor, shown on the desktop, with key presses built
 * the way X11 delivers them on a US layout, then checks cell texts, cursor, selection and the
 * number of undo steps each command leaves. BasicGridRig owns the processor, the editor and its
 * window, and restart returns one rig to the state saved at construction, so the table-driven
 * tests can reuse a single editor across many cases. Each case's setup is an Arrange built from
 * small pieces (at, selecting, typing, numbered), joined with then. The Grid Edit menu is checked
 * item by item against typing each item's shortcut, and against the editor's refresh flags.
 */
#include "TableTestSupport.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include "editor/ZelkAudioProcessorEditor.h"
#include "ui/ScopedUndoSnapshot.h"

// Editing the pattern from the grid of a real editor on a real processor, as a user does it: keys
// typed through the window to the focused grid (as X11 hands them over on a US layout), the cell
// editor, the "Grid Edit" menu, and the undo step that each command leaves.

namespace
{
    constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;
    constexpr auto shift = juce::ModifierKeys::shiftModifier;
    constexpr auto alt = juce::ModifierKeys::altModifier;

    // Grid column ids as PatternRow numbers them; the tests address the note columns by the ids 2
    // to 9, with id 2 reached through getCell (0).
    constexpr int gate = PatternRow::gateColumn;
    constexpr int velocity = PatternRow::velocityColumn;
    constexpr int offset = PatternRow::offsetColumn;

    /** A printable key: X11 hands its character over as the key code. */
    juce::KeyPress typed (char character, int modifiers = 0)
    {
        // The key code and the character are the same value, so '3' arrives as code 51 carrying
        // the text "3".
        return { character, juce::ModifierKeys (modifiers), character };
    }

    /** ctrl and a letter: the key code is the letter, the character a control character. */
    juce::KeyPress ctrlLetter (char letter, int modifiers = 0)
    {
        // The extra modifiers are combined with ctrl, and the character is the letter with its
        // upper three bits cleared: 'z' (0x7A) becomes 0x1A.
        return { letter, juce::ModifierKeys (ctrl | modifiers), (juce::juce_wchar) (letter & 0x1f) };
    }

    juce::KeyPress named (int keyCode, int modifiers = 0)
    {
        // A named key carries no character, so only its key code and modifiers tell the grid what
        // it is.
        return { keyCode, juce::ModifierKeys (modifiers), 0 };
    }

    /** "+" needs shift on a US layout, so X11 adds it to whatever else is held. */
    juce::KeyPress plusKey (int modifiers = 0)
    {
        // plusKey (ctrl) therefore arrives as ctrl + shift + '+', and the grid must treat that
        // shift as part of the plus rather than as a selection modifier.
        return typed ('+', shift | modifiers);
    }

    /** ctrl + 8 as X11 hands it over: DEL. */
    const juce::KeyPress ctrlEight { 127, juce::ModifierKeys (ctrl), 127 };

    /** A processor whose settings ask for no OpenGL and no update check, and its editor on the
        desktop at the default size, which shows all eight note columns. */
    template <typename Editor = ZelkAudioProcessorEditor>
    struct BasicGridRig
    {
        // The settings are saved, and the temporary AppSettings is destroyed at the end of its
        // block, before the processor is made, so that the processor's own settings can find the
        // saved file.
        BasicGridRig()
        {
            {
                AppSettings file;
                file.openGL = false;
                file.checkForUpdates = false;
                file.save();
            }

            processor = std::make_unique<ZelkAudioProcessor>();
            // The state is captured before any editor exists and before any case has changed
            // anything; restart loads exactly this.
            processor->getStateInformation (freshState);
            editor = std::make_unique<Editor> (*processor);
            desktop = std::make_unique<OnDesktop> (*editor);
            // One refresh tick makes the editor take in the processor's state before the first key
            // is typed.
            editor->timerCallback (ZelkAudioProcessorEditor::refreshTimer);
        }

        /** Back to the song, the grid and the settings of a fresh instance, without the cost of
            opening another editor. */
        void restart()
        {
            // Any open cell editor is closed first, so that it is not left standing over the grid
            // while the state below it is replaced.
            table().hideCellEditor (false);
            processor->setStateInformation (freshState.getData(), (int) freshState.getSize());

            {
                // The undo history, undo index and redo flag are reset under the song lock, so
                // that history () starts at 0 for each case and no undo can reach back into an
                // earlier case. The first held-note chord is cleared, so no case sees the chord of
                // the one before.
                const AppSettings::SongEdit lock (settings());
                auto& song = settings().song;
                song.undoHistory.clear();
                song.undoIndex = -1;
                song.redoPending = false;
                settings().engine.savedHeldNotes[0].clear();
            }

            // The clipboard, the line move increment, the repeat view and the selection anchor are
            // reset by hand as well, and the cursor goes to note column 1, row 0, with nothing
            // selected.
            table().clipboardPattern.reset();
            table().clipboardArea = {};
            settings().lineMoveIncrement = 1;
            settings().repeatView = false;
            source().anchorColumn = source().anchorRow = -1;
            moveTo (2, 0);
        }

        AppSettings& settings()        { return processor->getAppSettings(); }
        PatternComponent& page()       { return editor->patternComponent; }
        PatternTable& table()          { return editor->patternComponent.table; }
        PatternSource& source()        { return editor->patternComponent.source; }
        Pattern& pattern()             { return currentPatternOf (settings()); }
        PatternRow& row (int index)    { return *pattern().getRow (index); }
        int history()                  { return settings().song.undoHistory.size(); }
        // The whole song is taken as XML text under the song lock, so that two states compare as
        // plain strings.
        juce::String document()        { const AppSettings::SongLock lock (settings()); return settings().song.createXml()->toString(); }

        /** The key as the window system delivers it, to the grid or to its open cell editor,
            which first take the focus back from any other test window on the display. */
        bool type (const juce::KeyPress& key)
        {
            // Keys go to the cell editor while it is visible and to the table otherwise; the cast
            // gives both branches the same type.
            juce::Component& focus = table().isCellEditorVisible() ? (juce::Component&) table().cellEditor : table();

            if (! focus.hasKeyboardFocus (false))
                focus.grabKeyboardFocus();

            // The result is whether the window reported the key as used, which is what the test of
            // the shared cursor keys checks.
            return typeKey (*desktop, key);
        }

        void typeAll (std::initializer_list<juce::KeyPress> keys)
        {
            for (const auto& key : keys)
                type (key);
        }

        void edit (const std::function<void (Pattern&)>& change)
        {
            const AppSettings::SongEdit lock (settings());
            change (pattern());
        }

        // The cursor fields are set directly and the selection is cleared, without any key passing
        // through the grid.
        void moveTo (int column, int row)
        {
            source().cursorColumn = column;
            source().cursorRow = row;
            source().clearSelection();
        }

        // The first pair is the cursor end of the range and the second the anchor: selecting (2,
        // 7, 2, 4) leaves the cursor on row 7 of the rows 4 to 7.
        void select (int column, int row, int anchorColumn, int anchorRow)
        {
            source().selectRange (column, row, anchorColumn, anchorRow);
        }

        /** The cell's text as the grid shows it. */
        juce::String cell (int column, int row)
        {
            // The cell is read under the song lock; with the repeat view on, the offset column
            // shows the row's repeat text in place of its offset.
            const AppSettings::SongLock lock (settings());
            auto& r = this->row (row);

            if (column == offset && settings().repeatView)
                return r.getRepeatText();

            return r.getCellText (column);
        }

        /** Typed note texts into a note column from the first row down. */
        void notes (int column, int firstRow, std::initializer_list<const char*> texts)
        {
            // The grid column is turned into a note index within the row by subtracting
            // firstNoteColumn; the texts go into consecutive rows starting at firstRow.
            edit ([&] (Pattern& p)
            {
                auto row = firstRow;

                for (const auto* text : texts)
                    p.getRow (row++)->setNoteFromText (column - PatternRow::firstNoteColumn, text);
            });
        }

        /** Column 2 numbered down the rows: row r holds the note index r + 1. */
        void numberRows()
        {
            // Every row gets an index one above its number, so row 0 shows 1 and row 15 shows 16,
            // which makes any row move visible in the cell texts.
            edit ([] (Pattern& p)
            {
                for (int row = 0; row < Pattern::numRows; ++row)
                    p.getRow (row)->getCell (0).setNoteIndex (row + 1);
            });
        }

        // The values go into consecutive rows of one value column, starting at firstRow.
        void values (int column, int firstRow, std::initializer_list<int> values)
        {
            edit ([&] (Pattern& p)
            {
                auto row = firstRow;

                for (const auto value : values)
                    p.getRow (row++)->setValue (column, value, false);
            });
        }

        // The vector is moved into the first saved held-note chord under a song edit; the t
        // command and the menu's transpose entry read that chord.
        void setLastChord (std::vector<int> notes)
        {
            const AppSettings::SongEdit lock (settings());
            settings().engine.savedHeldNotes[0] = std::move (notes);
        }

        // The column is the point's x and the row its y.
        juce::Point<int> cursor()    { return { source().getCurrentColumn(), source().getCurrentRow() }; }

        // The members are built in declaration order and destroyed in reverse, so the window and
        // the editor go before the processor they show, and the temporary home outlives them all.
        ScopedTemporaryHome home;
        std::unique_ptr<ZelkAudioProcessor> processor;
        juce::MemoryBlock freshState;
        std::unique_ptr<Editor> editor;
        std::unique_ptr<OnDesktop> desktop;
    };

    using GridRig = BasicGridRig<>;

    // One expected cell text at a grid column and row.
    struct CellText
    {
        int column, row;
        const char* text;
    };

    // Every cell is checked even after a mismatch, and each failure names its column and row.
    void expectCells (GridRig& rig, const std::vector<CellText>& cells)
    {
        for (const auto& c : cells)
            EXPECT_EQ (rig.cell (c.column, c.row), c.text) << "column " << c.column << ", row " << c.row;
    }

    using Arrange = std::function<void (GridRig&)>;

    // The column and row are captured by value, so the Arrange can run after the caller's
    // variables are gone.
    Arrange at (int column, int row)
    {
        return [=] (GridRig& rig) { rig.moveTo (column, row); };
    }

    /** Arrangements run one after the other. */
    Arrange then (Arrange first, Arrange second)
    {
        return [=] (GridRig& rig) { first (rig); second (rig); };
    }

    Arrange typing (std::initializer_list<juce::KeyPress> keys)
    {
        // The keys are copied into a vector because the array behind an initializer_list ends with
        // the list, and the lambda runs later.
        const std::vector<juce::KeyPress> list (keys);
        return [list] (GridRig& rig) { for (const auto& key : list) rig.type (key); };
    }

    Arrange selecting (int column, int row, int anchorColumn, int anchorRow)
    {
        return [=] (GridRig& rig) { rig.select (column, row, anchorColumn, anchorRow); };
    }

    Arrange numbered()
    {
        return [] (GridRig& rig) { rig.numberRows(); };
    }
}

//==============================================================================
TEST (GridKeys, theKeyTable)
{
    // A selection is the x and y of its top-left cell, with a width and height one less than its
    // span, so { 2, 8, 0, 3 } covers column 2 rows 8 to 11. snapshots is the number of undo steps
    // the tested key adds.
    struct Case
    {
        const char* name;
        Arrange arrange;
        juce::KeyPress key;
        std::vector<CellText> cells;
        juce::Point<int> cursor;
        juce::Rectangle<int> selection;
        int snapshots;
    };

    // Notes 1 to 4 in note column 1, from firstRow down.
    const auto fourNotesAt = [] (int firstRow) { return [=] (GridRig& rig) { rig.notes (2, firstRow, { "1", "2", "3", "4" }); }; };
    // A gate of 40 on row 0, with the cursor on that cell and ctrl + C, so the clipboard holds
    // that one gate cell.
    const auto copyGateForty = then ([] (GridRig& rig) { rig.values (gate, 0, { 40 }); }, then (at (gate, 0), typing ({ ctrlLetter ('c') })));
    // "5+2" in column 3 and "6" in column 4 on row 0, both selected from the cursor in column 4
    // back to column 3 and copied, so the clipboard holds two note columns.
    const auto copyTwoNoteColumns = then ([] (GridRig& rig) { rig.notes (3, 0, { "5+2" }); rig.notes (4, 0, { "6" }); },
                                          then (selecting (4, 0, 3, 0), typing ({ ctrlLetter ('c') })));
    const auto chord = [] (std::vector<int> notes) { return [=] (GridRig& rig) { rig.setLastChord (notes); }; };
    // Notes on rows 0, 3 and 5 with holds between them and a gate of 50 everywhere. Over rows 0 to
    // 7, legato gives each note a gate of 100 per row up to the next note or the selection's end:
    // row 0 spans rows 0 to 2 for 300, row 3 spans rows 3 and 4 for 200, and row 5 spans rows 5 to
    // 7 for 300.
    const auto legatoRows = [] (GridRig& rig)
    {
        rig.notes (2, 0, { "1", "-", "-", "2", "-", "3" });
        rig.edit ([] (Pattern& p) { for (auto* row : p.getRows()) row->setGate (50); });
    };

    // Each case restarts the rig, runs its setup and types one key. The ramps spread 127 over four
    // steps of 31.75, which round to 32, 64 and 95. Page up and page down move four rows from row
    // 9, to 5 and 13, and F5 to F9 jump to rows 0, 4, 8, 12 and 15.
    const Case cases[] = {
        // Digits
        { "a digit in a note cell sets its index and moves down by the increment",
          at (2, 5), typed ('3'), { { 2, 5, "3" } }, { 2, 6 }, { 2, 6, 0, 0 }, 1 },
        { "after ctrl + 0 the cursor stays",
          then (at (2, 5), typing ({ typed ('0', ctrl) })), typed ('3'), { { 2, 5, "3" } }, { 2, 5 }, { 2, 5, 0, 0 }, 1 },
        { "0 empties the cell and its transpose",
          then ([] (GridRig& rig) { rig.notes (2, 5, { "3+12" }); }, at (2, 5)), typed ('0'), { { 2, 5, "-" } }, { 2, 6 }, { 2, 6, 0, 0 }, 1 },
        { "ctrl + 8 arrives as key code 127 and sets the increment to 8",
          then (at (2, 5), typing ({ ctrlEight })), typed ('3'), { { 2, 5, "3" } }, { 2, 13 }, { 2, 13, 0, 0 }, 1 },
        { "ctrl + 9 sets no increment",
          then (at (2, 5), typing ({ typed ('9', ctrl) })), typed ('3'), { { 2, 5, "3" } }, { 2, 6 }, { 2, 6, 0, 0 }, 1 },
        { "a digit typed with shift, as some layouts need, enters it and selects nothing",
          at (2, 5), typed ('3', shift), { { 2, 5, "3" } }, { 2, 6 }, { 2, 6, 0, 0 }, 1 },
        { "alt and a digit do nothing",
          at (2, 5), typed ('3', alt), { { 2, 5, "-" } }, { 2, 5 }, { 2, 5, 0, 0 }, 0 },

        // Clipboard
        { "two note columns pasted at column 8 land in 8 and 9",
          then (copyTwoNoteColumns, at (8, 0)), ctrlLetter ('v'), { { 8, 0, "5+2" }, { 9, 0, "6" } }, { 8, 0 }, { 8, 0, 0, 0 }, 1 },
        { "pasted at column 9 only the first lands, the gate stays",
          then (copyTwoNoteColumns, at (9, 0)), ctrlLetter ('v'), { { 9, 0, "5+2" }, { gate, 0, "100" } }, { 9, 0 }, { 9, 0, 0, 0 }, 1 },
        { "a gate pasted into the velocity column lands nowhere",
          then (copyGateForty, at (velocity, 0)), ctrlLetter ('v'), { { velocity, 0, "100" }, { gate, 0, "40" } }, { velocity, 0 }, { velocity, 0, 0, 0 }, 1 },
        { "a gate pasted into the gate column of another pattern arrives",
          then (copyGateForty, then ([] (GridRig& rig) { rig.settings().addNewPattern (false); }, at (gate, 2))),
          ctrlLetter ('v'), { { gate, 2, "40" }, { gate, 0, "100" } }, { gate, 2 }, { gate, 2, 0, 0 }, 1 },
        { "a block of 4 rows pasted at row 14 keeps its first two",
          then (fourNotesAt (0), then (selecting (2, 3, 2, 0), then (typing ({ ctrlLetter ('c') }), at (2, 14)))),
          ctrlLetter ('v'), { { 2, 14, "1" }, { 2, 15, "2" }, { 2, 0, "1" } }, { 2, 14 }, { 2, 14, 0, 0 }, 1 },
        { "a paste with nothing copied changes nothing",
          at (2, 0), ctrlLetter ('v'), { { 2, 0, "-" } }, { 2, 0 }, { 2, 0, 0, 0 }, 0 },
        { "cut empties the selection",
          then (fourNotesAt (0), selecting (2, 1, 2, 0)), ctrlLetter ('x'), { { 2, 0, "-" }, { 2, 1, "-" }, { 2, 2, "3" } },
          { 2, 1 }, { 2, 0, 0, 1 }, 1 },

        // Duplicate
        { "e on a one-row selection at row 0 fills rows 1 to 15 with one snapshot",
          then ([] (GridRig& rig) { rig.notes (2, 0, { "4" }); }, at (2, 0)), typed ('e'),
          { { 2, 1, "4" }, { 2, 8, "4" }, { 2, 15, "4" } }, { 2, 0 }, { 2, 0, 0, 0 }, 1 },
        { "d on rows 4 to 7 pastes into 8 to 11 and selects them",
          then (fourNotesAt (4), selecting (2, 4, 2, 7)), typed ('d'), { { 2, 8, "1" }, { 2, 11, "4" }, { 2, 12, "-" } },
          { 2, 8 }, { 2, 8, 0, 3 }, 1 },
        { "d with the cursor on the selection's last row puts it on the block's last row",
          then (fourNotesAt (4), selecting (2, 7, 2, 4)), typed ('d'), { { 2, 8, "1" }, { 2, 11, "4" } },
          { 2, 11 }, { 2, 8, 0, 3 }, 1 },
        { "ctrl + d duplicates like d",
          then (fourNotesAt (4), selecting (2, 4, 2, 7)), ctrlLetter ('d'), { { 2, 8, "1" }, { 2, 11, "4" } },
          { 2, 8 }, { 2, 8, 0, 3 }, 1 },
        { "d on rows 12 to 15 pastes nothing and keeps the cursor and the selection",
          then (fourNotesAt (12), selecting (2, 12, 2, 15)), typed ('d'), { { 2, 12, "1" }, { 2, 15, "4" } },
          { 2, 12 }, { 2, 12, 0, 3 }, 1 },
        { "d on rows 10 to 12 selects the pasted block only down to row 15",
          then (fourNotesAt (10), selecting (2, 12, 2, 10)), typed ('d'), { { 2, 13, "1" }, { 2, 15, "3" } },
          { 2, 15 }, { 2, 13, 0, 2 }, 1 },

        // Rows
        { "insert on row 3 pushes rows 3 to 14 down and leaves a default row",
          then (numbered(), at (2, 3)), named (juce::KeyPress::insertKey),
          { { 2, 2, "3" }, { 2, 3, "-" }, { gate, 3, "100" }, { 2, 4, "4" }, { 2, 15, "15" } }, { 2, 3 }, { 2, 3, 0, 0 }, 1 },
        { "ctrl + backspace deletes the row and shifts the rest up",
          then (numbered(), at (2, 3)), named (juce::KeyPress::backspaceKey, ctrl),
          { { 2, 2, "3" }, { 2, 3, "5" }, { 2, 14, "16" }, { 2, 15, "-" } }, { 2, 3 }, { 2, 3, 0, 0 }, 1 },
        { "alt + up rotates the rows up and the cursor with them",
          then (numbered(), at (2, 5)), named (juce::KeyPress::upKey, alt), { { 2, 0, "2" }, { 2, 14, "16" }, { 2, 15, "1" } },
          { 2, 4 }, { 2, 4, 0, 0 }, 1 },
        { "alt + down rotates the rows down and the cursor with them",
          then (numbered(), at (2, 5)), named (juce::KeyPress::downKey, alt), { { 2, 0, "16" }, { 2, 1, "1" }, { 2, 15, "15" } },
          { 2, 6 }, { 2, 6, 0, 0 }, 1 },
        { "delete clears the selection and moves down by the increment",
          then (numbered(), then ([] (GridRig& rig) { rig.notes (3, 2, { "7", "8" }); }, selecting (3, 3, 2, 2))),
          named (juce::KeyPress::deleteKey), { { 2, 1, "2" }, { 2, 2, "-" }, { 3, 2, "-" }, { 2, 3, "-" }, { 3, 3, "-" }, { 2, 4, "5" } },
          { 3, 4 }, { 3, 4, 0, 0 }, 1 },
        { "backspace resets a gate",
          then ([] (GridRig& rig) { rig.values (gate, 0, { 40 }); }, at (gate, 0)), named (juce::KeyPress::backspaceKey),
          { { gate, 0, "100" } }, { gate, 1 }, { gate, 1, 0, 0 }, 1 },

        // Row jumps
        { "page up",   at (2, 9), named (juce::KeyPress::pageUpKey),   {}, { 2, 5 },  { 2, 5, 0, 0 }, 0 },
        { "page down", at (2, 9), named (juce::KeyPress::pageDownKey), {}, { 2, 13 }, { 2, 13, 0, 0 }, 0 },
        { "shift + page down extends the selection", at (2, 9), named (juce::KeyPress::pageDownKey, shift), {}, { 2, 13 }, { 2, 9, 0, 4 }, 0 },
        { "f5", at (2, 9), named (juce::KeyPress::F5Key), {}, { 2, 0 },  { 2, 0, 0, 0 }, 0 },
        { "f6", at (2, 9), named (juce::KeyPress::F6Key), {}, { 2, 4 },  { 2, 4, 0, 0 }, 0 },
        { "f7", at (2, 9), named (juce::KeyPress::F7Key), {}, { 2, 8 },  { 2, 8, 0, 0 }, 0 },
        { "f8", at (2, 9), named (juce::KeyPress::F8Key), {}, { 2, 12 }, { 2, 12, 0, 0 }, 0 },
        { "f9", at (2, 9), named (juce::KeyPress::F9Key), {}, { 2, 15 }, { 2, 15, 0, 0 }, 0 },
        { "ctrl + f8 still jumps", at (2, 9), named (juce::KeyPress::F8Key, ctrl), {}, { 2, 12 }, { 2, 12, 0, 0 }, 0 },
        { "ctrl + f5 is the editor's", at (2, 9), named (juce::KeyPress::F5Key, ctrl), {}, { 2, 9 }, { 2, 9, 0, 0 }, 0 },
        { "f15 is not f5", at (2, 9), named (juce::KeyPress::F15Key), {}, { 2, 9 }, { 2, 9, 0, 0 }, 0 },

        // Ramp, legato, fill, transpose progression
        { "a velocity ramp from 0 to 127",
          then ([] (GridRig& rig) { rig.values (velocity, 0, { 0, 1, 1, 1, 127 }); }, selecting (velocity, 4, velocity, 0)), typed ('r'),
          { { velocity, 0, "0" }, { velocity, 1, "32" }, { velocity, 2, "64" }, { velocity, 3, "95" }, { velocity, 4, "127" } },
          { velocity, 4 }, { velocity, 0, 0, 4 }, 1 },
        { "a velocity ramp from 127 down to 0",
          then ([] (GridRig& rig) { rig.values (velocity, 0, { 127, 1, 1, 1, 0 }); }, selecting (velocity, 4, velocity, 0)), typed ('r'),
          { { velocity, 0, "127" }, { velocity, 1, "95" }, { velocity, 2, "64" }, { velocity, 3, "32" }, { velocity, 4, "0" } },
          { velocity, 4 }, { velocity, 0, 0, 4 }, 1 },
        { "a ramp over two columns does nothing",
          then ([] (GridRig& rig) { rig.values (velocity, 0, { 0, 1, 1, 1, 127 }); }, selecting (offset, 4, velocity, 0)), typed ('r'),
          { { velocity, 1, "1" } }, { offset, 4 }, { velocity, 0, 1, 4 }, 0 },
        { "legato over rows 0 to 7 with notes on rows 0, 3 and 5",
          then (legatoRows, selecting (2, 7, 2, 0)), typed ('l'),
          { { gate, 0, "300" }, { gate, 1, "100" }, { gate, 2, "100" }, { gate, 3, "200" }, { gate, 4, "100" },
            { gate, 5, "300" }, { gate, 6, "100" }, { gate, 7, "50" } },
          { 2, 7 }, { 2, 0, 0, 7 }, 1 },
        { "event fill from 97 stops at 99",
          then ([] (GridRig& rig) { rig.notes (2, 0, { "97", "-", "-", "5+1" }); }, selecting (2, 3, 2, 0)), typed ('f'),
          { { 2, 1, "98" }, { 2, 2, "99" }, { 2, 3, "5+1" } }, { 2, 3 }, { 2, 0, 0, 3 }, 1 },
        { "event fill across columns keeps transposes and skips rows that start empty",
          then ([] (GridRig& rig) { rig.notes (2, 0, { "5" }); rig.notes (4, 0, { "1+3" }); rig.notes (3, 1, { "9" }); },
                selecting (5, 1, 2, 0)), typed ('f'),
          { { 3, 0, "6" }, { 4, 0, "7+3" }, { 5, 0, "8" }, { 6, 0, "-" }, { 3, 1, "9" }, { 4, 1, "-" } }, { 5, 1 }, { 2, 0, 3, 1 }, 1 },
        { "event fill outside the note columns still records its snapshot",
          then ([] (GridRig& rig) { rig.notes (2, 0, { "5" }); }, selecting (gate, 1, gate, 0)), typed ('f'),
          { { 2, 1, "-" } }, { gate, 1 }, { gate, 0, 0, 1 }, 1 },
        { "t plays the last chord's intervals from an empty cursor cell",
          then (chord ({ 48, 52, 55 }), at (2, 0)), typed ('t'), { { 2, 0, "1" }, { 3, 0, "1+4" }, { 4, 0, "1+7" }, { 5, 0, "-" } },
          { 2, 0 }, { 2, 0, 0, 0 }, 1 },
        { "t skips empty chord entries and drops notes beyond the last note column",
          then (chord ({ -1, 60, -1, 64, 67 }), then ([] (GridRig& rig) { rig.notes (8, 0, { "3+1" }); }, at (8, 0))), typed ('t'),
          { { 8, 0, "3" }, { 9, 0, "3+4" }, { gate, 0, "100" } }, { 8, 0 }, { 8, 0, 0, 0 }, 1 },
        { "t outside the note columns does nothing",
          then (chord ({ 48, 52 }), at (gate, 0)), typed ('t'), { { gate, 0, "100" } }, { gate, 0 }, { gate, 0, 0, 0 }, 0 },

        // Steps
        { "+ on a velocity of 127 stays 127",
          then ([] (GridRig& rig) { rig.values (velocity, 0, { 127 }); }, at (velocity, 0)), plusKey(), { { velocity, 0, "127" } },
          { velocity, 0 }, { velocity, 0, 0, 0 }, 1 },
        { "- on a velocity of 127 gives 112",
          then ([] (GridRig& rig) { rig.values (velocity, 0, { 127 }); }, at (velocity, 0)), typed ('-'), { { velocity, 0, "112" } },
          { velocity, 0 }, { velocity, 0, 0, 0 }, 1 },
        { "ctrl + + on a velocity of 100 gives 101",
          at (velocity, 0), plusKey (ctrl), { { velocity, 0, "101" } }, { velocity, 0 }, { velocity, 0, 0, 0 }, 1 },
        { "shift + + steps a note up",
          then ([] (GridRig& rig) { rig.notes (2, 0, { "3" }); }, at (2, 0)), plusKey(), { { 2, 0, "4" } }, { 2, 0 }, { 2, 0, 0, 0 }, 1 },
        { "= steps up like +",
          then ([] (GridRig& rig) { rig.notes (2, 0, { "3" }); }, at (2, 0)), typed ('='), { { 2, 0, "4" } }, { 2, 0 }, { 2, 0, 0, 0 }, 1 },

        // The rest
        { "g switches the gate reduction and records nothing",
          then ([] (GridRig& rig) { rig.edit ([] (Pattern& p) { raw (*p.getRow (0)).gate = 90; raw (*p.getRow (0)).startOffset = 30; }); }, at (gate, 0)),
          typed ('g'), { { gate, 0, "90" } }, { gate, 0 }, { gate, 0, 0, 0 }, 0 },
        { "return does nothing",
          at (2, 4), named (juce::KeyPress::returnKey), { { 2, 4, "-" } }, { 2, 4 }, { 2, 4, 0, 0 }, 0 },
        { "ctrl + z takes a digit back",
          then (at (2, 0), typing ({ typed ('3') })), ctrlLetter ('z'), { { 2, 0, "-" } }, { 2, 1 }, { 2, 1, 0, 0 }, 1 },
        { "ctrl + y redoes it",
          then (at (2, 0), typing ({ typed ('3'), ctrlLetter ('z') })), ctrlLetter ('y'), { { 2, 0, "3" } }, { 2, 1 }, { 2, 1, 0, 0 }, 0 },
        { "ctrl + shift + z redoes it too",
          then (at (2, 0), typing ({ typed ('3'), ctrlLetter ('z') })), ctrlLetter ('z', shift), { { 2, 0, "3" } }, { 2, 1 }, { 2, 1, 0, 0 }, 0 },
    };

    // One rig serves every case; restart returns it to the fresh state between cases.
    GridRig rig;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.restart();
        c.arrange (rig);
        // The history count is taken after the setup, so undo steps that the setup's own typing
        // left are not counted against the key.
        const auto before = rig.history();

        rig.type (c.key);

        expectCells (rig, c.cells);
        EXPECT_EQ (rig.cursor(), c.cursor);
        EXPECT_EQ (rig.source().getSelectionRange(), c.selection);
        EXPECT_EQ (rig.history() - before, c.snapshots);
    }
}

TEST (GridKeys, inTheNarrowLayoutNoCommandTouchesAHiddenNoteColumn)
{
    // Rows 0 to 3 hold notes in all eight note columns: row r, note column c (1 to 8) holds the
    // index 10 c + r + 1, so every cell differs. At 730 pixels the grid hides note columns 5 to
    // 8 (ids 6 to 9), which still play: what the user cannot see must stay as it is.
    struct Case
    {
        const char* name;
        Arrange arrange;
        std::vector<CellText> cells;
    };

    // Four shift + left presses from the Gate column extend the selection leftwards across the
    // hidden columns to note column 1.
    const auto selectRowZero = typing ({ named (juce::KeyPress::leftKey, shift), named (juce::KeyPress::leftKey, shift),
                                         named (juce::KeyPress::leftKey, shift), named (juce::KeyPress::leftKey, shift) });
    // From the Gate column leftwards: the selection runs from note column 1 to the Gate column,
    // across the hidden columns, and the cursor stands on note column 1.
    const auto fromGate = then (at (gate, 0), selectRowZero);
    // Three shift + down presses grow that selection to rows 0 to 3.
    const auto fromGateDown = then (fromGate, typing ({ named (juce::KeyPress::downKey, shift), named (juce::KeyPress::downKey, shift),
                                                        named (juce::KeyPress::downKey, shift) }));
    // Five plain down presses take the cursor from row 0 to row 5, an empty row below the filled
    // ones.
    const auto downFive = typing ({ named (juce::KeyPress::downKey), named (juce::KeyPress::downKey), named (juce::KeyPress::downKey),
                                    named (juce::KeyPress::downKey), named (juce::KeyPress::downKey) });
    // Rows 1 to 3 lose the notes of the four shown note columns but keep the hidden ones, so a
    // command that heeds hidden notes would see notes there.
    const auto visibleNotesOnlyInRowZero = [] (GridRig& rig)
    {
        rig.edit ([] (Pattern& p)
        {
            for (int row = 1; row <= 3; ++row)
                for (int cell = 0; cell < 4; ++cell)
                    p.getRow (row)->getCell (cell).setNoteIndex (0);
        });
    };
    // The item carries only its shortcut text, which runGridMenuItem uses to pick the command, as
    // choosing it from the menu does.
    const auto menuItem = [] (const char* shortcut)
    {
        return [=] (GridRig& rig)
        {
            PopupMenuItem item;
            item.shortcutKeyDescription = shortcut;
            rig.page().runGridMenuItem (item);
        };
    };

    // With the filling below, row 0 holds 11 in note column 1 (id 2) and 41 in note column 4 (id
    // 5), so + gives 12 and 42. Event fill numbers the shown columns on from 11, giving 12 in id 3
    // and 14 in id 5. Of the eight-note chord, only the first four intervals (0, 2, 4 and 5) land,
    // in the shown columns 2 to 5.
    const Case cases[] = {
        { "delete", then (fromGate, typing ({ named (juce::KeyPress::deleteKey) })), { { 2, 0, "-" }, { 5, 0, "-" } } },
        { "backspace", then (fromGate, typing ({ named (juce::KeyPress::backspaceKey) })), { { 2, 0, "-" }, { 5, 0, "-" } } },
        { "ctrl + a and delete", then (at (2, 0), typing ({ ctrlLetter ('a'), named (juce::KeyPress::deleteKey) })),
          { { 2, 3, "-" }, { 5, 3, "-" } } },
        { "cut, then paste on an empty row", then (fromGate, then (typing ({ ctrlLetter ('x') }), then (downFive, typing ({ ctrlLetter ('v') })))),
          { { 2, 0, "-" }, { 2, 5, "11" }, { 5, 5, "41" } } },
        { "copy, then paste on an empty row", then (fromGate, then (typing ({ ctrlLetter ('c') }), then (downFive, typing ({ ctrlLetter ('v') })))),
          { { 2, 0, "11" }, { 2, 5, "11" }, { 5, 5, "41" } } },
        // Pasted from note column 1 on, a hidden note would land in a shown cell, not past the
        // note columns as it does when the paste starts where the copy did.
        { "copy from the last shown note column across the hidden ones, then paste further left",
          then (then (at (gate, 0), typing ({ named (juce::KeyPress::leftKey, shift), ctrlLetter ('c') })), then (at (2, 5), typing ({ ctrlLetter ('v') }))),
          { { 2, 5, "41" }, { 3, 5, "-" }, { 4, 5, "-" }, { 5, 5, "-" } } },
        { "+", then (fromGate, typing ({ plusKey() })), { { 2, 0, "12" }, { 5, 0, "42" } } },
        { "-", then (fromGate, typing ({ typed ('-') })), { { 2, 0, "10" }, { 5, 0, "40" } } },
        { "ctrl + +", then (fromGate, typing ({ plusKey (ctrl) })), { { 2, 0, "11+1" }, { 5, 0, "41+1" } } },
        { "alt + +", then (fromGate, typing ({ plusKey (alt) })), { { 2, 0, "11+12" }, { 5, 0, "41+12" } } },
        { "event fill", then (fromGate, typing ({ typed ('f') })), { { 3, 0, "12" }, { 5, 0, "14" } } },
        // Rows 1 to 3 hold notes only where they are hidden: only row 0 counts as a note row.
        { "legato", then (visibleNotesOnlyInRowZero, then (fromGateDown, typing ({ typed ('l') }))),
          { { gate, 0, "400" }, { gate, 1, "100" } } },
        { "transpose progression", then ([] (GridRig& rig) { rig.setLastChord ({ 60, 62, 64, 65, 67, 69, 71, 72 }); }, then (at (2, 5), typing ({ typed ('t') }))),
          { { 2, 5, "1" }, { 3, 5, "1+2" }, { 4, 5, "1+4" }, { 5, 5, "1+5" } } },
        { "duplicate once", then (fromGate, typing ({ typed ('d') })), { { 2, 1, "11" }, { 5, 1, "41" } } },
        { "duplicate to the end", then (fromGate, typing ({ typed ('e') })), { { 2, 15, "11" }, { 5, 15, "41" } } },
        { "the Grid Edit menu's Delete", then (fromGate, menuItem ("Del")), { { 2, 0, "-" }, { 5, 0, "-" } } },
        { "the Grid Edit menu's Duplicate once", then (fromGate, menuItem ("D")), { { 2, 1, "11" }, { 5, 1, "41" } } },
    };

    // At 730 pixels wide the grid takes its narrow layout; the assertion stops the test if that
    // premise does not hold.
    GridRig rig;
    rig.editor->setSize (730, 530);
    ASSERT_FALSE (rig.settings().wideGridLayout);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.restart();
        // Every cell of rows 0 to 3 gets 10 (c + 1) + r + 1, so note column 5 (id 6) on row 0
        // holds 51 and no two cells match.
        rig.edit ([] (Pattern& p)
        {
            for (int row = 0; row <= 3; ++row)
                for (int cell = 0; cell < 8; ++cell)
                    p.getRow (row)->getCell (cell).setNoteIndex (10 * (cell + 1) + row + 1);
        });

        // Checked before each case, so a layout change that showed id 6 would fail here and not as
        // a mismatch of cell texts.
        ASSERT_FALSE (rig.table().getHeader().isColumnVisible (6));
        juce::StringArray hiddenTexts;

        // The hidden cells of every row are recorded row by row, column 6 to 9 within each row, in
        // the order the comparing loop below walks them.
        for (int row = 0; row < Pattern::numRows; ++row)
            for (int column = 6; column <= 9; ++column)
                hiddenTexts.add (rig.cell (column, row));

        c.arrange (rig);

        // i advances with each column, so it indexes the same row-by-row order in which the texts
        // were recorded.
        for (int row = 0, i = 0; row < Pattern::numRows; ++row)
            for (int column = 6; column <= 9; ++column, ++i)
                EXPECT_EQ (rig.cell (column, row), hiddenTexts[i]) << "hidden column " << column << ", row " << row;

        expectCells (rig, c.cells);
    }
}

// With the rows numbered and gates of 10, 20 and 30 on rows 0 to 2, a full set of Pattern::numRows
// rotations upward must bring every row back to its place, which is checked on the pattern's XML.
TEST (GridKeys, sixteenRotationsUpLeaveThePatternAsItWas)
{
    GridRig rig;
    rig.numberRows();
    rig.values (gate, 0, { 10, 20, 30 });
    const auto patternDocument = [&rig] { const AppSettings::SongLock lock (rig.settings()); return rig.pattern().createXml()->toString(); };
    const auto before = patternDocument();

    for (int i = 0; i < Pattern::numRows; ++i)
        rig.type (named (juce::KeyPress::upKey, alt));

    EXPECT_EQ (patternDocument(), before);
}

//==============================================================================
TEST (GridKeys, stepModes)
{
    // With range set, the cases select rows 0 to 2 of the column and keep the cursor on row 0;
    // otherwise the cursor alone stands on row 0. rows are the expected texts from row 0 down.
    struct Case
    {
        const char* name;
        int column;
        bool range;
        juce::KeyPress key;
        std::vector<juce::String> rows;
    };

    // Note rows: 3, empty, 5+2. Velocity rows: 100, 100, 50; every later row 60.
    const Case cases[] = {
        { "note, one cell, none",        2, false, plusKey(),             { "4", "-", "5+2" } },
        { "note, one cell, ctrl",        2, false, plusKey (ctrl),        { "3+1", "-", "5+2" } },
        { "note, one cell, alt",         2, false, plusKey (alt),         { "3+12", "-", "5+2" } },
        { "note, one cell, ctrl + alt",  2, false, plusKey (ctrl | alt),  { "3+12", "-", "5+2" } },
        { "note, one cell, down",        2, false, typed ('-'),           { "2", "-", "5+2" } },
        { "note, one cell, alt down",    2, false, typed ('-', alt),      { "3-12", "-", "5+2" } },
        { "note, range, none",           2, true,  plusKey(),             { "4", "-", "6+2" } },
        { "note, range, ctrl",           2, true,  plusKey (ctrl),        { "3+1", "-", "5+3" } },
        { "note, range, alt",            2, true,  plusKey (alt),         { "3+12", "-", "5+14" } },
        { "note, range, ctrl + alt",     2, true,  plusKey (ctrl | alt),  { "3+12", "-", "5+14" } },
        { "note, range, ctrl down",      2, true,  typed ('-', ctrl),     { "3-1", "-", "5+1" } },
        { "value, one cell, none",       velocity, false, plusKey(),            { "112", "100", "50", "60" } },
        { "value, one cell, ctrl",       velocity, false, plusKey (ctrl),       { "101", "100", "50", "60" } },
        { "value, one cell, alt",        velocity, false, plusKey (alt),        { "112", "112", "50", "60" } },
        { "value, one cell, ctrl + alt", velocity, false, plusKey (ctrl | alt), { "101", "101", "50", "60" } },
        { "value, one cell, down",       velocity, false, typed ('-'),          { "80", "100", "50", "60" } },
        { "value, range, none",          velocity, true,  plusKey(),            { "112", "112", "64", "60" } },
        { "value, range, ctrl",          velocity, true,  plusKey (ctrl),       { "101", "101", "51", "60" } },
        { "value, range, alt",           velocity, true,  plusKey (alt),        { "112", "112", "50", "60" } },
        { "value, range, ctrl + alt",    velocity, true,  plusKey (ctrl | alt), { "101", "101", "50", "60" } },
        { "value, range, ctrl + alt down", velocity, true, typed ('-', ctrl | alt), { "99", "99", "50", "60" } },
    };

    // In the note cases a plain step changes the index (3 gives 4 and 5+2 gives 6+2), while ctrl
    // steps the transpose instead (3 gives 3+1 and 5+2 gives 5+3); the empty row stays empty in
    // both.
    GridRig rig;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.restart();
        rig.notes (2, 0, { "3", "-", "5+2" });
        rig.edit ([] (Pattern& p)
        {
            for (int row = 0; row < Pattern::numRows; ++row)
                p.getRow (row)->setVelocity (row < 2 ? 100 : row == 2 ? 50 : 60);
        });

        // The range runs from the cursor on row 0 to the anchor on row 2 of the same column.
        if (c.range)
            rig.select (c.column, 0, c.column, 2);
        else
            rig.moveTo (c.column, 0);

        const auto before = rig.history();
        rig.type (c.key);

        for (int row = 0; row < (int) c.rows.size(); ++row)
            EXPECT_EQ (rig.cell (c.column, row), c.rows[(size_t) row]) << "row " << row;

        // Every step mode, on one cell or on a range, must leave exactly one undo step.
        EXPECT_EQ (rig.history() - before, 1);
    }
}

// In the repeat view the offset column shows repeat counts, and alt + + on row 0 steps every row
// whose repeat count matches it. Rows 0 and 1 both go from 2 to 3 although their offsets are 10
// and 20, so the match is on the count alone; row 3 already shows 3, and row 2's count of 1 shows
// as an empty cell.
TEST (GridKeys, sameValuesInTheRepeatViewMatchTheRepeatCounts)
{
    GridRig rig;
    rig.settings().repeatView = true;

    // Rows 0 and 1 repeat twice at different offsets; the others hold other counts.
    rig.edit ([] (Pattern& p)
    {
        const int repeats[] = { 2, 2, 1, 3 };

        for (int row = 0; row < 4; ++row)
            raw (*p.getRow (row)).repeat = repeats[row];

        raw (*p.getRow (0)).startOffset = 10;
        raw (*p.getRow (1)).startOffset = 20;
    });

    rig.moveTo (offset, 0);
    rig.type (plusKey (alt));

    const std::vector<juce::String> expected { "3", "3", "", "3", "" };

    for (int row = 0; row < (int) expected.size(); ++row)
        EXPECT_EQ (rig.cell (offset, row), expected[(size_t) row]) << "row " << row;
}

//==============================================================================
TEST (GridUndo, eachCommandIsOneStepAndOneUndoRestoresTheDocument)
{
    // Each case is one command; it must add one undo step, change the song's XML, and be taken
    // back to that exact XML by one ctrl + Z.
    struct Case
    {
        const char* name;
        Arrange arrange;
        juce::KeyPress key;
    };

    const Case cases[] = {
        { "a digit",                   at (3, 2),                              typed ('5') },
        { "paste",                     then (selecting (3, 1, 2, 0), then (typing ({ ctrlLetter ('c') }), at (4, 6))), ctrlLetter ('v') },
        { "cut",                       selecting (gate, 3, 2, 1),              ctrlLetter ('x') },
        { "delete",                    selecting (velocity, 2, 2, 0),          named (juce::KeyPress::deleteKey) },
        { "duplicate once",            selecting (4, 1, 2, 0),                 typed ('d') },
        { "duplicate to the end",      selecting (gate, 1, 2, 0),              typed ('e') },
        { "step up",                   selecting (velocity, 5, 2, 0),          plusKey() },
        { "transpose by octaves",      selecting (4, 5, 2, 0),                 plusKey (alt) },
        { "same values down",          at (gate, 0),                           typed ('-', alt) },
        { "ramp",                      selecting (velocity, 6, velocity, 0),   typed ('r') },
        { "legato",                    selecting (4, 9, 2, 0),                 typed ('l') },
        { "event fill",                selecting (4, 4, 2, 0),                 typed ('f') },
        { "transpose progression",     at (3, 1),                              typed ('t') },
        { "insert row",                at (2, 3),                              named (juce::KeyPress::insertKey) },
        { "delete row",                at (2, 3),                              named (juce::KeyPress::backspaceKey, ctrl) },
        { "rotate up",                 at (2, 3),                              named (juce::KeyPress::upKey, alt) },
        { "rotate down",               at (2, 3),                              named (juce::KeyPress::downKey, alt) },
    };

    GridRig rig;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.restart();
        // A chord is set so that the transpose progression has intervals to insert.
        rig.setLastChord ({ 48, 55, 60 });
        // Every lane gets values that differ from row to row, so that any command changes
        // something: row 7, for example, gets the note "3+7", the second note 1, a gate of 279, a
        // velocity of 59, an offset of 21 and a controller 74 value of 56.
        rig.edit ([] (Pattern& p)
        {
            p.setLastCc (74);

            for (int row = 0; row < Pattern::numRows; ++row)
            {
                auto& r = *p.getRow (row);
                r.getCell (0).setFromText (juce::String (row % 5 + 1) + "+" + juce::String (row));
                r.getCell (1).setNoteIndex (row % 3);
                r.setGate (20 + 37 * row);
                r.setVelocity (10 + (row * row) % 100);
                r.setStartOffset (row * 3);
                r.setCcValue (74, row * 8);
            }
        });

        c.arrange (rig);
        // The XML is taken after the setup, so the undo must restore the arranged song and not the
        // fresh one.
        const auto before = rig.document();
        const auto history = rig.history();

        rig.type (c.key);
        EXPECT_EQ (rig.history(), history + 1);
        EXPECT_NE (rig.document(), before) << "the command changed nothing";

        rig.type (ctrlLetter ('z'));
        EXPECT_EQ (rig.document(), before);
    }
}

// Nested undo guards on the current pattern: the outer one switches undo off while it is active,
// and the inner one must leave it off. Leaving both by an exception must still turn undo back to
// its earlier setting and record one step only when undo was on.
TEST (GridUndo, nestedUndoGuardsRecordOnceAndGiveTheSwitchBackOnEveryWayOut)
{
    ScopedTemporaryHome home;
    AppSettings settings;
    auto& song = settings.song;
    // The song edit is held for the whole test, around both guards and the throw.
    const AppSettings::SongEdit lock (settings);

    for (const bool switchOnBefore : { true, false })
    {
        SCOPED_TRACE (switchOnBefore);
        song.undoEnabled = switchOnBefore;
        const auto before = song.undoHistory.size();

        try
        {
            // The outer guard takes its snapshot on construction and switches undo off, so the
            // velocity changes made inside are not recorded one by one.
            const ScopedUndoSnapshot outer (song, *settings.engine.getCurrentPattern());
            EXPECT_FALSE (song.undoEnabled);

            {
                const ScopedUndoSnapshot inner (song, *settings.engine.getCurrentPattern());
                settings.engine.getCurrentPattern()->getRow (0)->setVelocity (7);
            }

            EXPECT_FALSE (song.undoEnabled) << "the inner guard must not switch undo on inside the outer command";
            settings.engine.getCurrentPattern()->getRow (1)->setVelocity (9);
            // The throw leaves both scopes, so the guards' destructors run during unwinding rather
            // than at a normal end of scope.
            throw std::runtime_error ("a way out in the middle of a command");
        }
        catch (const std::runtime_error&)
        {
        }

        EXPECT_EQ (song.undoEnabled, switchOnBefore);
        // When undo starts off, the guards must record nothing at all; when it starts on, one step
        // covers both velocity changes.
        EXPECT_EQ (song.undoHistory.size() - before, switchOnBefore ? 1 : 0);
    }
}

//==============================================================================
TEST (GridCellEditor, typingIntoACell)
{
    // open and editorText describe the cell editor after the last key; cell is the grid's text for
    // the edited cell afterwards.
    struct Case
    {
        const char* name;
        Arrange arrange;
        std::vector<juce::KeyPress> keys;
        bool open;
        const char* editorText;
        CellText cell;
        /** Undo steps the typing leaves. */
        int snapshots;
    };

    const auto offsetFive = [] (GridRig& rig) { rig.edit ([] (Pattern& p) { raw (*p.getRow (0)).startOffset = 5; }); };
    const auto f2 = named (juce::KeyPress::F2Key);
    const auto enter = named (juce::KeyPress::returnKey);
    const auto escape = named (juce::KeyPress::escapeKey);

    // A gate typed as 2000 is stored as 1600, and note text that will not parse keeps the editor
    // open on its text until Escape drops it. Return on the text the editor opened with stores
    // nothing and leaves no undo step.
    const Case cases[] = {
        { "7 in a gate cell opens the editor holding 7",   at (gate, 0), { typed ('7') }, true, "7", { gate, 0, "100" }, 0 },
        { "letters are refused",                           at (gate, 0), { typed ('7'), typed ('a'), typed ('x', shift) }, true, "7", { gate, 0, "100" }, 0 },
        { "a gate typed as 2000 is stored as 1600",        at (gate, 0), { typed ('2'), typed ('0'), typed ('0'), typed ('0'), enter }, false, "", { gate, 0, "1600" }, 1 },
        { "a velocity opens with its value",               at (velocity, 3), { f2 }, true, "100", { velocity, 3, "100" }, 0 },
        { "an empty note cell opens empty",                at (2, 0), { f2 }, true, "", { 2, 0, "-" }, 0 },
        { "note text takes digits, plus and minus",        at (2, 0), { f2, typed ('3'), typed ('+', shift), typed ('7'), enter }, false, "", { 2, 0, "3+7" }, 1 },
        { "malformed note text keeps the editor open",     at (2, 0), { f2, typed ('3'), typed ('+', shift), enter }, true, "3+", { 2, 0, "-" }, 0 },
        { "escape then drops it",                          at (2, 0), { f2, typed ('3'), typed ('+', shift), enter, escape }, false, "", { 2, 0, "-" }, 0 },
        { "return on an unchanged empty offset closes it", at (offset, 0), { f2, enter }, false, "", { offset, 0, "" }, 0 },
        { "return on an unchanged offset of 5 closes it",  then (offsetFive, at (offset, 0)), { f2, enter }, false, "", { offset, 0, "5" }, 0 },
        { "a typed offset is stored",                      at (offset, 0), { typed ('4'), typed ('2'), enter }, false, "", { offset, 0, "42" }, 1 },
        { "return on an unchanged repeat count closes it",
          then ([] (GridRig& rig) { rig.settings().repeatView = true; rig.edit ([] (Pattern& p) { raw (*p.getRow (2)).repeat = 2; }); }, at (offset, 2)),
          { f2, enter }, false, "", { offset, 2, "2" }, 0 },
        { "the offset of a shuffled odd row opens no editor",
          then ([] (GridRig& rig) { rig.edit ([] (Pattern& p) { p.setShuffle (50); }); }, at (offset, 1)),
          { typed ('4') }, false, "", { offset, 1, "34" }, 0 },
        { "an empty text removes a controller value",
          then ([] (GridRig& rig) { rig.edit ([] (Pattern& p) { p.setLastCc (74); p.getRow (0)->setCcValue (74, 9); }); }, at (PatternRow::ccColumn, 0)),
          { f2, named (juce::KeyPress::backspaceKey), enter }, false, "", { PatternRow::ccColumn, 0, "" }, 1 },

        // Return on the text the editor opened with stores nothing, so it leaves no undo step.
        { "return on an unchanged empty repeat count",
          then ([] (GridRig& rig) { rig.settings().repeatView = true; }, at (offset, 2)), { f2, enter }, false, "", { offset, 2, "" }, 0 },
        { "return on an unchanged controller value",
          then ([] (GridRig& rig) { rig.edit ([] (Pattern& p) { p.setLastCc (74); p.getRow (0)->setCcValue (74, 9); }); }, at (PatternRow::ccColumn, 0)),
          { f2, enter }, false, "", { PatternRow::ccColumn, 0, "9" }, 0 },
        { "return on a gate shown shortened by its offset keeps the stored gate",
          then ([] (GridRig& rig) { rig.edit ([] (Pattern& p) { raw (*p.getRow (0)).gate = 90; raw (*p.getRow (0)).startOffset = 30; }); }, at (gate, 0)),
          { f2, enter }, false, "", { gate, 0, "70" }, 0 },
    };

    GridRig rig;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.restart();
        c.arrange (rig);
        const auto before = rig.history();

        for (const auto& key : c.keys)
            rig.type (key);

        // The editor's text is read only while it is open, because a closed editor's text is not
        // part of any case.
        EXPECT_EQ (rig.table().isCellEditorVisible(), c.open);

        if (c.open)
        {
            EXPECT_EQ (rig.table().cellEditor.getText(), c.editorText);
        }

        expectCells (rig, { c.cell });
        EXPECT_EQ (rig.history() - before, c.snapshots);
    }
}

// Opening the cell editor with F2 in each lane must give it that lane's background colour and a
// black caret; note columns take the start offset colour, and the offset column takes the repeat
// colour in the repeat view.
TEST (GridCellEditor, takesTheLanesColourAndABlackCaret)
{
    GridRig rig;
    const auto& lf = rig.settings().lookAndFeel;

    struct Case
    {
        int column;
        bool repeatView;
        juce::Colour colour;
    };

    const Case cases[] = {
        { 2, false, lf.gridStartOffset }, { 9, false, lf.gridStartOffset }, { gate, false, lf.gridGate },
        { velocity, false, lf.gridVel }, { offset, false, lf.gridStartOffset }, { offset, true, lf.repeatColour },
        { PatternRow::ccColumn, false, lf.gridCc },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.column);
        // The rig is not restarted, so the repeat view is set for each case; Escape at the end of
        // each case closes the editor before the next cursor move.
        rig.settings().repeatView = c.repeatView;
        rig.moveTo (c.column, 0);
        rig.type (named (juce::KeyPress::F2Key));

        ASSERT_TRUE (rig.table().isCellEditorVisible());
        EXPECT_EQ (rig.table().cellEditor.findColour (juce::TextEditor::backgroundColourId), c.colour);
        EXPECT_EQ (rig.table().cellEditor.findColour (juce::CaretComponent::caretColourId), juce::Colour (0xFF000000));

        rig.type (named (juce::KeyPress::escapeKey));
    }
}

//==============================================================================
namespace
{
    /** An editor whose key listener records what reaches it and gives a chosen answer. */
    struct RecordingEditor : ZelkAudioProcessorEditor
    {
        using ZelkAudioProcessorEditor::ZelkAudioProcessorEditor;
        using ZelkAudioProcessorEditor::keyPressed;

        // Overriding one keyPressed overload would hide the base's others, which the using
        // declaration above keeps visible. Every key the editor receives is recorded by its
        // describeKey text together with its origin, and the chosen answer is returned as if the
        // editor had used the key.
        bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override
        {
            received.add (PatternTable::describeKey (key));
            origins.add (origin);
            return answer;
        }

        juce::StringArray received;
        juce::Array<juce::Component*> origins;
        bool answer = false;
    };
}

// Keys that the grid does not handle must reach the editor exactly once, with the table as their
// origin; Return, d, ctrl + Z and a plain F5 are the grid's own and must never reach it.
TEST (GridKeys, keysTheGridDoesNotUseGoToTheEditorReturnExcepted)
{
    struct Case
    {
        juce::KeyPress key;
        bool reachesEditor;
    };

    const Case cases[] = {
        { named (juce::KeyPress::escapeKey), true },
        { named (juce::KeyPress::F5Key, ctrl), true },
        { named (juce::KeyPress::F15Key), true },
        { named (juce::KeyPress::insertKey, ctrl), true },
        { named (juce::KeyPress::upKey, ctrl | shift | alt), true },
        { named (juce::KeyPress::F2Key), true },
        { named (juce::KeyPress::returnKey), false },
        { typed ('d'), false },
        { ctrlLetter ('z'), false },
        { named (juce::KeyPress::F5Key), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        // A fresh rig for each key, so the record of received keys starts empty.
        BasicGridRig<RecordingEditor> rig;
        rig.type (c.key);

        if (c.reachesEditor)
        {
            EXPECT_EQ (rig.editor->received, juce::StringArray (PatternTable::describeKey (c.key)));
            ASSERT_EQ (rig.editor->origins.size(), 1);
            EXPECT_EQ (rig.editor->origins[0], &rig.table());
        }
        else
        {
            EXPECT_TRUE (rig.editor->received.isEmpty());
        }
    }
}

// Down is shared: the grid offers it to the editor first and moves the cursor only when the editor
// answers false; either way the key is reported as used.
TEST (GridKeys, theEditorsAnswerDecidesWhetherTheSharedCursorKeysStillMove)
{
    for (const bool editorUsesIt : { false, true })
    {
        SCOPED_TRACE (editorUsesIt);
        BasicGridRig<RecordingEditor> rig;
        rig.editor->answer = editorUsesIt;
        rig.moveTo (2, 4);

        EXPECT_TRUE (rig.type (named (juce::KeyPress::downKey)));
        EXPECT_EQ (rig.editor->received, juce::StringArray ("cursor down"));
        EXPECT_EQ (rig.cursor(), juce::Point<int> (2, editorUsesIt ? 4 : 5));
    }
}

//==============================================================================
namespace
{
    // One expected Grid Edit menu item: its id, its shortcut text, its label, and whether it is
    // enabled and ticked.
    struct MenuLine
    {
        int id;
        const char* shortcut;
        const char* label;
        bool enabled, ticked;
    };

    // The item count is asserted first, so a missing or extra item stops the check at once. Each
    // expected line is then found by its id, so this check does not look at the items' order;
    // shownLines covers the order.
    void expectMenu (const PopupMenuExtended& menu, const std::vector<MenuLine>& lines)
    {
        ASSERT_EQ (menu.items.size(), (int) lines.size());

        for (const auto& line : lines)
        {
            SCOPED_TRACE (line.label);
            const auto* item = std::find_if (menu.items.begin(), menu.items.end(),
                                             [&] (const PopupMenuItem& i) { return i.itemID == line.id; });
            ASSERT_NE (item, menu.items.end());
            EXPECT_EQ (item->text, line.label);
            EXPECT_EQ (item->shortcutKeyDescription, line.shortcut);
            EXPECT_EQ (item->isEnabled, line.enabled);
            EXPECT_EQ (item->isTicked, line.ticked);
            EXPECT_TRUE (item->settingKey.isEmpty());
        }
    }

    /** The top level of the menu as shown: "header", "-" for a separator, "|" for a column
        break, "sub: text" for a sub-menu, else the item's label. */
    juce::StringArray shownLines (const PopupMenuExtended& menu)
    {
        juce::StringArray lines;

        for (juce::PopupMenu::MenuItemIterator it (menu.menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.shouldBreakAfter)
                lines.add (item.text + " |");
            else if (item.isSectionHeader)
                lines.add ("header " + item.text);
            else if (item.isSeparator)
                lines.add ("-");
            else if (item.subMenu != nullptr)
                lines.add ("sub: " + item.text);
            else
                lines.add (item.text);
        }

        return lines;
    }
}

// With the cursor on a note cell and nothing selected, increment 1 and the gate reduction are
// ticked, and legato, transpose progression, fill and ramp are disabled because there is no range
// and no chord. The legato shortcut text " L" and its label, each with a space, are expected
// exactly as they stand.
TEST (GridEditMenu, inANoteColumnWithNothingSelected)
{
    GridRig rig;
    rig.moveTo (3, 2);
    const auto menu = rig.page().createGridEditMenu();

    expectMenu (menu, {
        { 1, "Ctrl + Z", "Undo", true, false },
        { 2, "Ctrl + Y", "Redo", true, false },
        { 3, "Ctrl + X", "Cut", true, false },
        { 4, "Ctrl + C", "Copy", true, false },
        { 5, "Ctrl + V", "Paste", true, false },
        { 6, "Del", "Delete", true, false },
        { 7, "D", "Duplicate once", true, false },
        { 8, "E", "Duplicate to end", true, false },
        { 9, "Ins", "Insert Row", true, false },
        { 10, "Ctrl + Backspace", "Delete Row & Shift Up", true, false },
        { 11, "Alt + Up", "Shift Events Up (wraps)", true, false },
        { 12, "Alt + Down", "Shift Events Down (wraps)", true, false },
        { 13, "G", "Reduce gate by offset amount to prevent overlap", true, true },
        { 14, "F2", "Cell entry", true, false },
        { 15, "+", "Inc", true, false },
        { 16, "-", "Dec", true, false },
        { 17, "Ctrl + +", "Inc event transpose", true, false },
        { 18, "Ctrl + -", "Dec event transpose", true, false },
        { 19, "Alt + +", "Inc event transpose +12", true, false },
        { 20, "Alt + -", "Dec event transpose -12", true, false },
        { 21, "Ctrl + 0", "0", true, false },
        { 22, "Ctrl + 1", "1", true, true },
        { 23, "Ctrl + 2", "2", true, false },
        { 24, "Ctrl + 3", "3", true, false },
        { 25, "Ctrl + 4", "4", true, false },
        { 26, "Ctrl + 5", "5", true, false },
        { 27, "Ctrl + 6", "6", true, false },
        { 28, "Ctrl + 7", "7", true, false },
        { 29, "Ctrl + 8", "8", true, false },
        { 30, " L", "Legato / length ", false, false },
        { 31, "T", "Insert transpose progression", false, false },
        { 32, "F", "Event fill selection", false, false },
        { 33, "R", "Value ramp", false, false },
    });

    // The order as shown: a header, separators between the groups, a column break after the
    // reduction item, and the increment sub-menu last with the current increment in its label.
    EXPECT_EQ (shownLines (menu), juce::StringArray ({
        "header Grid Edit", "Undo", "Redo", "-", "Cut", "Copy", "Paste", "Delete", "Duplicate once", "Duplicate to end", "-",
        "Insert Row", "Delete Row & Shift Up", "Shift Events Up (wraps)", "Shift Events Down (wraps)", "-",
        "Reduce gate by offset amount to prevent overlap |", "Cell entry", "Inc", "Dec", "Inc event transpose",
        "Dec event transpose", "Inc event transpose +12", "Dec event transpose -12", "-", "Legato / length ",
        "Insert transpose progression", "Event fill selection", "Value ramp", "-", "sub: Line move increment (1)" }));
}

// A range from the gate column to the velocity column turns the step items into fine and
// same-values variants and adds two more, so the ids run to 35; increment 4 is ticked, the
// reduction is not, and legato and the ramp become enabled.
TEST (GridEditMenu, inAValueColumnWithARangeAChordAndTheReductionOff)
{
    GridRig rig;
    rig.select (velocity, 4, gate, 1);
    rig.setLastChord ({ 60, 64 });
    rig.settings().lineMoveIncrement = 4;
    rig.edit ([] (Pattern& p) { p.setAdjustNoteLengthForOffsets (false); });
    const auto menu = rig.page().createGridEditMenu();

    expectMenu (menu, {
        { 1, "Ctrl + Z", "Undo", true, false },
        { 2, "Ctrl + Y", "Redo", true, false },
        { 3, "Ctrl + X", "Cut", true, false },
        { 4, "Ctrl + C", "Copy", true, false },
        { 5, "Ctrl + V", "Paste", true, false },
        { 6, "Del", "Delete", true, false },
        { 7, "D", "Duplicate once", true, false },
        { 8, "E", "Duplicate to end", true, false },
        { 9, "Ins", "Insert Row", true, false },
        { 10, "Ctrl + Backspace", "Delete Row & Shift Up", true, false },
        { 11, "Alt + Up", "Shift Events Up (wraps)", true, false },
        { 12, "Alt + Down", "Shift Events Down (wraps)", true, false },
        { 13, "G", "Reduce gate by offset amount to prevent overlap", true, false },
        { 14, "F2", "Cell entry", true, false },
        { 15, "+", "Inc", true, false },
        { 16, "-", "Dec", true, false },
        { 17, "Ctrl + +", "Inc fine", true, false },
        { 18, "Ctrl + -", "Dec fine", true, false },
        { 19, "Alt + +", "Inc same values", true, false },
        { 20, "Alt + -", "Dec same values", true, false },
        { 21, "Ctrl + Alt + +", "Inc same values fine", true, false },
        { 22, "Ctrl + Alt + -", "Dec same values fine", true, false },
        { 23, "Ctrl + 0", "0", true, false },
        { 24, "Ctrl + 1", "1", true, false },
        { 25, "Ctrl + 2", "2", true, false },
        { 26, "Ctrl + 3", "3", true, false },
        { 27, "Ctrl + 4", "4", true, true },
        { 28, "Ctrl + 5", "5", true, false },
        { 29, "Ctrl + 6", "6", true, false },
        { 30, "Ctrl + 7", "7", true, false },
        { 31, "Ctrl + 8", "8", true, false },
        { 32, " L", "Legato / length ", true, false },
        { 33, "T", "Insert transpose progression", false, false },
        { 34, "F", "Event fill selection", false, false },
        { 35, "R", "Value ramp", true, false },
    });

    EXPECT_TRUE (shownLines (menu).contains ("sub: Line move increment (4)"));
}

TEST (GridEditMenu, theEnablesFollowTheCursorTheSelectionAndTheChord)
{
    struct Case
    {
        const char* name;
        Arrange arrange;
        bool legato, transpose, fill, ramp;
    };

    // A chord of a single note is enough to enable the transpose progression.
    const auto withChord = [] (GridRig& rig) { rig.setLastChord ({ 48 }); };

    const Case cases[] = {
        { "a note cell, a chord",              then (withChord, at (9, 0)),                  false, true,  false, false },
        { "a note range, a chord",             then (withChord, selecting (2, 0, 3, 0)),     true,  true,  true,  false },
        { "a note range, no chord",            selecting (2, 3, 2, 0),                       true,  false, true,  false },
        { "a value cell, a chord",             then (withChord, at (gate, 0)),               false, false, false, false },
        { "a value range from a note column",  selecting (gate, 2, 2, 0),                    true,  false, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh rig for each case, so the cursor, the selection and the chord are only what the
        // case arranges.
        GridRig rig;
        c.arrange (rig);
        const auto menu = rig.page().createGridEditMenu();
        // The item is found by its label; a missing label is reported as a failure and counted as
        // disabled.
        const auto enabled = [&] (const char* label)
        {
            for (const auto& item : menu.items)
                if (item.text == label)
                    return item.isEnabled;

            ADD_FAILURE() << label;
            return false;
        };

        EXPECT_EQ (enabled ("Legato / length "), c.legato);
        EXPECT_EQ (enabled ("Insert transpose progression"), c.transpose);
        EXPECT_EQ (enabled ("Event fill selection"), c.fill);
        EXPECT_EQ (enabled ("Value ramp"), c.ramp);
    }
}

namespace
{
    /** Each shortcut text of the menu as a user types it on X11 with a US layout. */
    juce::KeyPress typedShortcut (const juce::String& shortcut)
    {
        // Every shortcut text the menu shows, mapped to the key press X11 delivers for it; ctrl +
        // 8 is the DEL press.
        static const std::map<juce::String, juce::KeyPress> keys {
            { "Ctrl + Z", ctrlLetter ('z') }, { "Ctrl + Y", ctrlLetter ('y') }, { "Ctrl + X", ctrlLetter ('x') },
            { "Ctrl + C", ctrlLetter ('c') }, { "Ctrl + V", ctrlLetter ('v') }, { "Del", named (juce::KeyPress::deleteKey) },
            { "D", typed ('d') }, { "E", typed ('e') }, { "Ins", named (juce::KeyPress::insertKey) },
            { "Ctrl + Backspace", named (juce::KeyPress::backspaceKey, ctrl) }, { "Alt + Up", named (juce::KeyPress::upKey, alt) },
            { "Alt + Down", named (juce::KeyPress::downKey, alt) }, { "G", typed ('g') }, { "F2", named (juce::KeyPress::F2Key) },
            { "+", plusKey() }, { "-", typed ('-') }, { "Ctrl + +", plusKey (ctrl) }, { "Ctrl + -", typed ('-', ctrl) },
            { "Alt + +", plusKey (alt) }, { "Alt + -", typed ('-', alt) }, { "Ctrl + Alt + +", plusKey (ctrl | alt) },
            { "Ctrl + Alt + -", typed ('-', ctrl | alt) }, { " L", typed ('l') }, { "T", typed ('t') }, { "F", typed ('f') },
            { "R", typed ('r') }, { "Ctrl + 0", typed ('0', ctrl) }, { "Ctrl + 1", typed ('1', ctrl) },
            { "Ctrl + 2", typed ('2', ctrl) }, { "Ctrl + 3", typed ('3', ctrl) }, { "Ctrl + 4", typed ('4', ctrl) },
            { "Ctrl + 5", typed ('5', ctrl) }, { "Ctrl + 6", typed ('6', ctrl) }, { "Ctrl + 7", typed ('7', ctrl) },
            { "Ctrl + 8", ctrlEight },
        };

        const auto found = keys.find (shortcut);
        // An unknown text gives a default KeyPress, which isValid rejects, so a menu shortcut with
        // no entry here fails the test.
        return found != keys.end() ? found->second : juce::KeyPress();
    }

    /** Everything a command may change, as text that compares. */
    juce::String outcome (GridRig& rig)
    {
        // The song XML, the history size and undo index, the cursor, the selection, the increment,
        // the cell editor's state and the clipboard area are joined into one string, so that a
        // single comparison covers everything a command may change.
        const auto range = rig.source().getSelectionRange();
        return rig.document() + "\nhistory " + juce::String (rig.history()) + " at " + juce::String (rig.settings().song.undoIndex)
             + "\ncursor " + rig.cursor().toString() + " selection " + range.toString()
             + "\nincrement " + juce::String (rig.settings().lineMoveIncrement)
             + "\ncell editor " + (rig.table().isCellEditorVisible() ? "open" : "closed")
             + "\nclipboard " + rig.table().clipboardArea.toString();
    }

    /** A pattern with something in every lane, a copied block, an undo step to take and a
        chord; then the cursor or the selection the case asks for. */
    void arrangeForMenu (GridRig& rig, const Arrange& place)
    {
        rig.setLastChord ({ 50, 53 });
        rig.numberRows();
        rig.values (gate, 0, { 40, 80, 120, 160, 200 });
        rig.values (velocity, 0, { 0, 100, 100, 30, 127 });
        // Rows 0 and 1 of columns 2 and 3 are selected and copied, so paste has something to
        // place.
        rig.select (3, 1, 2, 0);
        rig.type (ctrlLetter ('c'));
        // Typing 9 on column 4, row 7 leaves an undo step for the undo item to take back.
        rig.moveTo (4, 7);
        rig.type (typed ('9'));
        place (rig);
    }
}

TEST (GridEditMenu, runningEachItemEqualsTypingItsKey)
{
    const std::pair<const char*, Arrange> places[] = {
        { "a note cell", at (2, 3) },
        { "a note range", selecting (3, 4, 2, 1) },
        { "a value range", selecting (velocity, 4, velocity, 0) },
    };

    GridRig rig;

    // The menu is built once per place only to list its items; each item then runs twice, each
    // time on a freshly restarted and rearranged rig, once from the menu and once by its key, and
    // the two outcomes must match.
    for (const auto& [name, place] : places)
    {
        rig.restart();
        arrangeForMenu (rig, place);
        const auto menu = rig.page().createGridEditMenu();

        for (const auto& item : menu.items)
        {
            SCOPED_TRACE (juce::String (name) + ": " + item.text);
            const auto key = typedShortcut (item.shortcutKeyDescription);
            // The assertion stops this place's loop when a shortcut has no key in the map.
            ASSERT_TRUE (key.isValid()) << item.shortcutKeyDescription;

            rig.restart();
            arrangeForMenu (rig, place);
            rig.page().runGridMenuItem (item);
            const auto byMenu = outcome (rig);

            rig.restart();
            arrangeForMenu (rig, place);
            rig.type (key);

            EXPECT_EQ (byMenu, outcome (rig));
        }
    }
}

TEST (GridEditMenu, runningAnItemAsksTheEditorToRedrawEverything)
{
    GridRig rig;
    auto& sync = rig.settings().uiSync;
    // A refresh tick first, so the flags cleared next are not raised again by a pending refresh.
    rig.editor->timerCallback (ZelkAudioProcessorEditor::refreshTimer);

    // Walks the flag values as integers from controlsChanged to patternListChanged and clears
    // each, so that only what the menu item raises is set afterwards.
    for (int flag = UiSync::controlsChanged; flag <= UiSync::patternListChanged; ++flag)
        sync.clear ((UiSync::Flag) flag);

    PopupMenuItem item;
    item.shortcutKeyDescription = "Ctrl + 3";
    // Running the Ctrl + 3 item must set the increment and raise the grid and lane label flags but
    // not the controller column flag; clear reports whether the flag was set.
    rig.page().runGridMenuItem (item);

    EXPECT_EQ (rig.settings().lineMoveIncrement, 3);
    EXPECT_TRUE (sync.clear (UiSync::gridChanged));
    EXPECT_TRUE (sync.clear (UiSync::laneLabelsChanged));
    EXPECT_FALSE (sync.clear (UiSync::ccColumnChanged));
}

TEST (GridEditMenu, aRightClickOutsideTheSelectionMovesTheCursorAndTheSubMenuSetsTheIncrement)
{
    GridRig rig;
    rig.select (3, 3, 2, 0);
    Mouse mouse (*rig.desktop);

    // The right-click lands on velocity, row 9, outside the selection of columns 2 and 3, rows 0
    // to 3, so the cursor moves there and the menu opens as a modal component.
    mouse.rightClick (rig.table(), cellCentre (rig.table(), velocity, 9));
    EXPECT_EQ (rig.cursor(), juce::Point<int> (velocity, 9));
    ASSERT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "no menu opened";

    // The menu takes the keys while it is open: up to its last item, the sub-menu, into it at
    // "0", down to "4" and choose it.
    for (const auto keyCode : { juce::KeyPress::upKey, juce::KeyPress::rightKey, juce::KeyPress::downKey, juce::KeyPress::downKey,
                                juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
        typeKey (*rig.desktop, named (keyCode));

    // The choice takes effect only as the message loop runs, so the test pumps until the increment
    // has changed to 4.
    pumpUntil ([&rig] { return rig.settings().lineMoveIncrement == 4; });

    EXPECT_EQ (rig.settings().lineMoveIncrement, 4);
    EXPECT_TRUE (shownLines (rig.page().createGridEditMenu()).contains ("sub: Line move increment (4)"));
}
