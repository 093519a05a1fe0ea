#pragma once

#include "ui/BaseTable.h"
#include <memory>

class AppSettings;
class Pattern;
class PatternRow;

/** The pattern grid: the row-number column "#", the note columns "Col 1" to "Col 8" (ids 2 to
    9) and the value columns "Gate", "Vel", "Offset" and "CC" (ids 10 to 13), on a PatternSource.
    Columns 6 to 9 are shown only in the wide layout (see PatternComponent::resized).

    Everything the user changes in the grid comes through here: the key commands, the commands
    they run on the current pattern, the hooks of the in-place cell editor, and the clipboard of
    copy, cut, paste and duplicate.

    Each command holds the song lock for its whole run and looks the current pattern up once
    under it, so it works on one pattern throughout even when a chain step of the audio thread
    selects another meanwhile; it holds the engine lock only for its change of the cells. A
    command that changes many cells records exactly one undo snapshot (ScopedUndoSnapshot); so do
    the row insert, the row delete and the rotations, which replace and reorder the row objects.

    Keys the grid does not use, Return excepted, go on to the editor window's key listener with
    the table as their origin; what that leaves unused reaches the shared cursor keys of the
    table base.

    Message thread only. */
class PatternTable : public BaseTable
{
public:
    /** Adds the columns 2 to 13 after the row-number column; the model must outlive the table. */
    explicit PatternTable (BaseTableSource& gridModel);
    ~PatternTable() override;

    /** The header text of a column id; empty for ids outside 1 to 13. */
    static juce::String getColumnName (int columnId);

    // Hooks of the table base ------------------------------------------------------------------
    /** The grid's keys, matched on describeKey and getTypedCharacter:
        - a digit: in a note cell its note index, then the cursor moves down by the line move
          increment; in a value cell the cell editor opens with it. With ctrl, 0 to 8 set the
          increment; with alt nothing; shift alone changes nothing.
        - "ctrl + z" undo, "ctrl + y" or "ctrl + shift + z" redo, "ctrl + c" copy, "ctrl + v"
          paste, "ctrl + x" cut; "t" transpose progression; "insert" and "ctrl + backspace" insert
          and delete a row; "alt + cursor up" and "alt + cursor down" rotate the rows and move the
          cursor with them; "delete" and "backspace" clear and move down by the increment;
          "return" nothing.
        - typed, whatever the modifiers: "d" and "e" duplicate once and to the end, "f" event
          fill, "g" gate reduction, "l" legato, "r" ramp, "+" or "=" and "-" step up and down.
        - "page up" and "page down" move 4 rows; F5 to F9 (F5 to F7 without ctrl) jump to rows 0,
          4, 8, 12 and 15.
        - anything else goes to the editor window's key listener, whose answer is returned. */
    bool handleTableKey (const juce::KeyPress& key, bool& extendSelection) override;
    /** The useNumpad setting. */
    bool isNumpadEnabled() override;
    /** False only on the offset of a row whose offset comes from the shuffle. */
    bool canEditCurrentCell() override;
    /** The cursor cell's text as the editor edits it: "-" and the values shown as blank open
        empty. The pattern it is read from becomes the one the editor edits. */
    juce::String getCellEditText() override;
    /** Stores the text into the cursor row of the pattern the editor edits, whichever pattern
        is current now; false for text the column refuses. Text left as the editor opened it,
        and a start offset or repeat count typed as the value it already has, are accepted and
        change nothing; so is any text once that pattern is gone. */
    bool applyCellEditText (const juce::String& text, int column, int row) override;
    /** Digits, "+" and "-" in the note columns; digits alone in the value columns. */
    juce::String getCellEditCharacterRegex (int column, int row) override;
    /** The lane's colour behind the text and a black caret. */
    void colourCellEditor (juce::TextEditor& editor) override;
    /** Text the row refuses keeps the editor open, for the user to mend or to escape. */
    bool keepsRefusedEditOpen() override;

    /** Rows a 17th of the grid's height high, then the base's layout. */
    void resized() override;

    // The cell editor across changes of the shown pattern ------------------------------------
    /** Closes an open cell editor before the shown pattern changes: its text goes into the
        pattern it edits, and text that pattern refuses goes as Escape drops it, since the grid
        is about to show another pattern. */
    void closeCellEditorIntoItsPattern();
    /** Closes an open cell editor as above once the grid shows another pattern than the one it
        edits: a chain step, a trigger key or a host's state restore switched it. */
    void followShownPattern();

    // Commands on the current pattern; a selection is (first column, first row, column span,
    // row span) as BaseTableSource::getSelectionRange gives it. They work on the columns that
    // the grid shows: note columns hidden in the narrow layout still play, and no command
    // changes what the user cannot see -------------------------------------------------------
    /** The clipboard becomes a full copy of the current pattern and the area the selection. */
    void copySelection (juce::Rectangle<int> selection);
    /** Copy, then clear the same cells. */
    void cutSelection (juce::Rectangle<int> selection);
    /** The clipboard's cells from the first destination cell on, over the shown columns: note
        cells into any note column, value cells only into their own column; cells and rows past
        the last are dropped. Nothing when nothing was copied. */
    void paste (int firstColumn, int firstRow);
    /** Every selected cell back to its default. */
    void clearCells (juce::Rectangle<int> selection);
    /** Copies the selection and pastes it right below it, once or, with toEnd, again and again
        down to the last row. Once: the pasted block becomes the selection. False when nothing
        was pasted, and then neither the cursor nor the selection changes. */
    bool duplicateSelection (juce::Rectangle<int> selection, bool toEnd);
    /** A straight line between the first and the last value of a one-column selection of a
        value column three rows or more high. */
    void valueRamp (juce::Rectangle<int> selection);
    /** Each note row of the selection's note columns gets a gate that reaches to the next note
        row, the last one to the row below the selection; rows without notes below the first
        note row get the default gate, a note on the last row too. */
    void legatoLength (juce::Rectangle<int> selection);
    /** Counts the first cell's note index on across the selection's note cells. */
    void eventFillSelection (juce::Rectangle<int> selection);
    /** From the cursor cell rightwards over the shown note columns, its note index in the
        intervals of the last pressed chord. Nothing outside the note columns. */
    void insertTransposeProgression (int column, int row);
    /** A new default row at the row's position; the last row goes. */
    void insertRow (int row);
    /** The row goes, the rows below move up and a new default row becomes the last. */
    void deleteRow (int row);
    /** Up: the first row becomes the last; down: the last becomes the first. */
    void rotateRows (bool up);
    /** One step of "+" ("=") or "-". In a note column: the note index, with ctrl the transpose
        by 1, with alt (and ctrl) by 12. In a value column: coarse, with ctrl fine; with alt every
        row that shows the cursor cell's value, coarse, with ctrl too fine. */
    void stepValues (juce::Rectangle<int> selection, bool up, bool ctrl, bool alt);
    /** The current pattern's gate reduction by the start offset, on or off; no undo step. */
    void toggleLengthAdjustment();
    void undo();
    void redo();

    // Keys -------------------------------------------------------------------------------------
    /** The digit a key names, or -1. X11 hands ctrl + 8 over as key code 127. */
    static int getDigit (const juce::KeyPress& key);

    /** The grid's height in rows: its 16 rows and the band of lane labels above them. */
    static constexpr int rowsPerHeight = 17;

    /** The largest line move increment, which ctrl and a digit set. */
    static constexpr int maxLineMoveIncrement = 8;

    /** A full copy of the pattern taken by the last copy, cut or duplicate; null until then. */
    std::unique_ptr<Pattern> clipboardPattern;
    /** The selection when the copy was taken (first column, first row, column span, row span);
        a first column of 0 means that nothing was copied. */
    juce::Rectangle<int> clipboardArea;
    /** The columns of that selection that the grid showed, left to right: what paste pastes. */
    juce::Array<int> clipboardColumns;

private:
    /** The id of the pattern the open cell editor edits. */
    juce::String editedPatternId;

    AppSettings& getSettings() const;
    /** The cell's text as the cell editor opens it; the caller holds the song lock. */
    juce::String getEditText (const PatternRow& row, int column) const;
    bool handleDigit (int digit, const juce::ModifierKeys& modifiers);
    bool handleNamedKey (const juce::String& description);
    bool handleTypedCharacter (juce::juce_wchar typed, const juce::ModifierKeys& modifiers, bool& extendSelection);
    bool handleRowJump (const juce::String& description, const juce::ModifierKeys& modifiers);
    /** Hands the key to the editor window's key listener; its answer, false without an editor. */
    bool handOnToEditor (const juce::KeyPress& key);
    /** Moves the cursor to the block that a single duplicate pasted, and selects it. */
    void selectDuplicatedBlock (juce::Rectangle<int> selection, int firstRow);

    /** The selection's columns that the grid shows, left to right. */
    juce::Array<int> getShownColumns (juce::Rectangle<int> selection) const;
    /** The first shown column at or after the column; past the last column when none is. */
    int getShownColumnFrom (int column) const;

    void copyFrom (const Pattern& pattern, juce::Rectangle<int> selection);
    void pasteInto (Pattern& pattern, int firstColumn, int firstRow);
    void clearIn (Pattern& pattern, juce::Rectangle<int> selection) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternTable)
};
