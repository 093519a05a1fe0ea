#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AppSettings;
class BaseTable;
class LookAndFeel1;
class Pattern;

/** The model half of the table framework: the cell cursor, the rectangular cell selection, the
    painting of rows and cells in the theme's colours, and the hooks through which a derived
    model decides which rows exist, which cells may be edited, how the cursor wraps and what a
    cell shows.

    Rows count from 0; column ids are the header's, from 1, and column 1 is the row-number
    column "#" while showsRowNumbers is on. A selection range is a rectangle whose x is the first
    selected column id, y the first selected row, and whose width and height are the numbers of
    selected columns and rows minus one.

    The stored cursor may lie outside the table; readers clamp it. While no range selection is
    active (selecting off), the range is the cursor cell alone, whatever the anchor holds.

    Message thread only. Built before its table, so it may be handed the address of a table that
    does not exist yet: nothing here touches the table before the table is built. */
class BaseTableSource : public juce::TableListBoxModel
{
public:
    BaseTableSource (AppSettings* settings, BaseTable* table);
    ~BaseTableSource() override;

    // juce::TableListBoxModel -----------------------------------------------------------------
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
    void cellClicked (int row, int column, const juce::MouseEvent& event) override;

    // Hooks ------------------------------------------------------------------------------------
    /** 0 plain, 1 marked row, 2 cursor row, 3 playing row; with honourHighlight a derived model
        reports 3 only while highlightsRows is on. */
    virtual int getRowState (int row, bool honourHighlight);
    virtual bool isCellDisabled (int row, int column);
    virtual bool isRowDisabled (int row);
    /** False while the table's cell editor is open; else the row is enabled or disabled rows
        may be edited. */
    virtual bool canEditCell (int row, int column);
    virtual bool allowsEditingDisabledRows();
    virtual bool showsRowNumbers();
    virtual bool highlightsRows();
    /** Called after every change of the cursor row or column. */
    virtual void currentCellChanged();
    virtual bool isWrappingEnabled();
    virtual bool allowsRangeSelection();
    /** Rows the cursor moves after an entry. */
    virtual int getLineMoveIncrement();
    /** Called when the cursor wraps from the first row upwards, before it lands. */
    virtual void wrapToPreviousPattern();
    /** Called when the cursor wraps from the last row downwards, before it lands. */
    virtual void wrapToNextPattern();
    /** A paint of the table begins: the rows and cells it paints follow, then endPaint. A model
        may copy what the paint shows here, once for all its cells. */
    virtual void beginPaint();
    virtual void endPaint();
    /** Draws a data cell after the background, cursor and selection, in the cell font that the
        base has set; the grid lines follow. */
    virtual void paintCellContent (juce::Graphics& g, int row, int column, int width, int height,
                                   juce::Colour textColour, bool inSelection);
    virtual bool areRowNumbersFromZero();
    /** How many "0" characters the column's cell font must fit. */
    virtual int getColumnTextWidthInChars (int column);
    /** A popup-menu click on a cell. */
    virtual void showPopupMenu();
    virtual bool drawsGridLines();
    virtual bool drawsSelection();
    virtual bool drawsCursorCell();
    /** Read once, when the table is built. */
    virtual bool showsHeader();

    // Queries ----------------------------------------------------------------------------------
    /** The stored row when it lies inside the table (enabled or not); else the first or the
        last enabled row. */
    int getCurrentRow();
    /** The stored column clamped to 1 .. getNumColumns. */
    int getCurrentColumn();
    /** 0 when disabled rows may be edited, when there are no rows or when every row is
        disabled; else the first enabled row. */
    int getFirstEnabledRow();
    /** The last row when disabled rows may be edited; else the last enabled row, 0 when every
        row is disabled, -1 when there are no rows. */
    int getLastEnabledRow();
    bool isCursorCell (int column, int row);
    /** The cursor stands in one of the pattern grid's note columns, 2 to 9. */
    bool isCursorInNoteColumn();
    /** The header's columns, hidden ones included. */
    int getNumColumns();
    /** The table shows the column. A selection's rectangle may span hidden columns; they are
        never part of it, and no command that walks it touches them. */
    bool isColumnShown (int column);
    /** The selected cells, inside the table's rows and data columns. An unset anchor coordinate
        is first set to the cursor's. */
    juce::Rectangle<int> getSelectionRange();
    bool isCellInSelection (int row, int column);
    /** The selection holds more than one cell. */
    bool hasRangeSelection();
    /** The look-and-feel of the table or of its nearest parent that has one; the model root's
        own while the table has none. */
    LookAndFeel1& getLookAndFeel();

    // Cursor and selection; callers repaint unless stated -------------------------------------
    /** Moves the cursor to the row, or from it in the direction of the move to the nearest row
        that can be edited; leaves the cursor alone when there is none. */
    void setCursorRow (int row);
    void setCursorColumn (int column);
    /** One column left or right, skipping hidden columns, wrapping while isWrappingEnabled. */
    void moveCursorColumn (int delta);
    /** delta rows down (up when negative); wraps, and may change the pattern, while wrapping is
        enabled here and in the settings. */
    void moveCursorRow (int delta);
    void moveCursorLeft();
    void moveCursorRight();
    void moveCursorUp();
    /** One row down, or getLineMoveIncrement rows. */
    void advanceAfterEntry (bool singleRow);
    void goToFirstRow (bool firstEnabled);
    void goToLastRow();
    void beginSelection();
    /** Ends the range selection; the anchor becomes the cursor. */
    void clearSelection();
    /** Ends the range selection and unsets the anchor row. */
    void resetSelectionAnchor();
    /** Moves the cursor to (column, row) and selects up to the anchor; repaints the table. */
    void selectRange (int column, int row, int anchorColumn, int anchorRow);

    // Pattern grid operations on the current pattern, which the caller looked up under the
    // song lock and changes under the engine lock, both held for the whole operation --------
    /** Steps every row's cell in the cursor column that shows the same text as the cursor
        cell; in the repeat view the offset column shows the repeat count. */
    void adjustSelectionValues (Pattern& pattern, bool up, bool coarse);
    /** Steps every shown cell of the selection by delta. */
    void forEachSelectedCell (Pattern& pattern, juce::Rectangle<int> selection, int delta, bool coarse, bool transpose);

    // Members ----------------------------------------------------------------------------------
    AppSettings* settings;
    /** Per column id (index id - 1) the font height fitted when row 0 was last painted. */
    juce::Array<int> columnFontHeights;
    int cursorRow = 0;
    int cursorColumn = 2;
    /** The other corner of the selection, -1 when unset. */
    int anchorRow = -1;
    int anchorColumn = -1;
    /** A range selection is active. */
    bool selecting = false;
    BaseTable* table;

    /** Font fitting ends here, so a column too narrow for any text does not hang the UI. */
    static constexpr float minimumFontHeight = 1.0f;

private:
    bool tableHasFocus() const;
    /** The first column that the selection and the row-number clicks may reach. */
    int getFirstDataColumn();
    int getWrappedColumn (int column, int delta);
    float fitFontHeight (juce::Font font, int column, int width, int height);
    void paintRowNumber (juce::Graphics& g, int row, int width, int height, juce::Colour textColour);
    juce::Colour getCellTextColour (int row, int column, int state, bool cursor);
    void clickRowNumber (int row, bool shiftClick);
    void clickCell (int row, int column, bool shiftClick);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseTableSource)
};
