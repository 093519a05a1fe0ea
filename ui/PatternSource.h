#pragma once

#include "ui/BaseTableSource.h"
#include "core/model/PatternRow.h"
#include <array>

class Pattern;

/** The model of the pattern grid: 16 rows of the engine's current pattern, its row states, the
    rows beyond the pattern's steps (dimmed, still editable), cursor wrapping into the previous
    or next pattern of the chain, and the painting of one cell.

    It keeps no pattern: undo, paste, a state restore and the audio thread (chains, triggers)
    replace patterns and rows at any time, so every call looks the current pattern up under the
    song lock, copies what it needs and lets the lock go before it draws. A paint of the grid
    copies the plain values of all its rows under one take of the lock when it begins, so every
    cell of one paint shows the same pattern, and builds the texts after the release.

    Column ids: 1 "#", 2 to 9 the note cells, 10 gate, 11 velocity, 12 start offset (the repeat
    count in the repeat view), 13 the value for the pattern's CC lane.

    Message thread only. */
class PatternSource : public BaseTableSource
{
public:
    /** What one value cell (columns 10 to 13) draws. */
    struct ValueCell
    {
        juce::String text;
        /** In pixels; it may exceed the cell, whose box clips it. */
        int barLength = 0;
        juce::Colour colour;
        /** The lighter part of the bar, as a fraction of it; only long gates have one. */
        float mark = 0.0f;
        /** False for an empty offset, repeat or CC cell, which shows no box at all. */
        bool drawn = false;
        /** The box is dimmed in a row that plays no note. */
        bool rowHoldsNote = false;
    };

    /** What a paint shows of one row: plain values, copied under the song lock. */
    struct RowValues
    {
        /** Copies of the note cells that belong to no row: they only give their text. */
        std::array<NoteColumn, PatternRow::numColumns> cells;
        int gate = 0;
        int velocity = 0;
        int offset = 0;
        int repeat = 1;
        /** The value for the pattern's CC lane, -1 for none. */
        int ccValue = -1;
        bool holdsNote = false;

        /** The row's values as the grid shows them: its effective gate and start offset. Call
            under the song lock for a row of the live song. */
        static RowValues of (const PatternRow& row);
    };

    PatternSource (AppSettings* settings, BaseTable* table);

    /** The value cell of a row, as drawn in a cell width pixels wide; empty and not drawn for
        any column that is not a value column. */
    static ValueCell describeValueCell (const RowValues& row, int column, int width, bool repeatView,
                                        bool rowDisabled, const LookAndFeel1& lf);

    /** The text of a note cell and its colour: the text colour handed in, but the dash of an
        empty cell is faint in an enabled row and invisible beyond the steps. */
    static juce::Colour noteTextColour (const juce::String& text, juce::Colour textColour, bool rowDisabled);

    // juce::TableListBoxModel -----------------------------------------------------------------
    int getNumRows() override;

    // BaseTableSource hooks --------------------------------------------------------------------
    /** 3 the playing row, else 2 the cursor row, else 1 every fourth row, else 0. */
    int getRowState (int row, bool honourHighlight) override;
    /** Copies what the paint shows, under one take of the lock. */
    void beginPaint() override;
    void endPaint() override;
    /** Rows at or beyond the current pattern's steps. */
    bool isRowDisabled (int row) override;
    bool isCellDisabled (int row, int column) override;
    /** Rows beyond the steps stay reachable and editable; they are only drawn dimmed. */
    bool allowsEditingDisabledRows() override;
    bool isWrappingEnabled() override;
    int getLineMoveIncrement() override;
    /** With chained wrapping on, the previous pattern of the chain becomes current. */
    void wrapToPreviousPattern() override;
    /** With chained wrapping on, the next pattern of the chain becomes current. */
    void wrapToNextPattern() override;
    void paintCellContent (juce::Graphics& g, int row, int column, int width, int height,
                           juce::Colour textColour, bool inSelection) override;
    bool areRowNumbersFromZero() override;
    /** 2 for "#", 4 for the note columns, 3 for the value columns. */
    int getColumnTextWidthInChars (int column) override;
    /** Opens the "Grid Edit" menu of the page that holds the table, at the mouse. */
    void showPopupMenu() override;

    static constexpr int numRows = 16;
    static constexpr int playingRowState = 3;
    static constexpr int cursorRowState = 2;
    static constexpr int markedRowState = 1;
    static constexpr int plainRowState = 0;

private:
    /** What a paint shows of the current pattern. */
    struct PaintValues
    {
        /** The rows copied: the framework may ask for rows beyond the pattern's. */
        int numRowsCopied = 0;
        int steps = numRows;
        std::array<RowValues, numRows> rows;
    };

    /** Copies the current pattern's rows under one take of the lock. */
    void copyPaintValues();
    /** The copy of the paint under way; a cell painted outside one copies afresh. */
    const PaintValues& getPaintValues();

    PaintValues shown;
    bool painting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternSource)
};
