#pragma once

#include "ui/BaseTableSource.h"

class LabelExtended;

/** The component half of the table framework: a table list whose model is a BaseTableSource,
    with the in-place cell editor, the cursor keys shared by every table, range selection with
    the mouse, keyboard focus on hover and a column layout that scales with the editor.

    Key texts are matched on the key's text description, lower-cased, with "command" read as
    "ctrl". A derived table sees each key first through handleTableKey; what it leaves goes to
    the shared cursor keys here, and what nobody uses goes on to the parent components. While a
    dialog (PromptComponent) shows over the table, the dialog owns the keyboard: the table and
    its cell editor hand it the focus whenever they gain it, and swallow every key.

    Message thread only. */
class BaseTable : public juce::TableListBox,
                  public juce::KeyListener
{
public:
    /** Adds the row-number column when the model shows row numbers; the model must outlive the
        table. */
    explicit BaseTable (BaseTableSource& model);

    BaseTableSource& getSource() const noexcept    { return sourceModel; }

    // Keys -------------------------------------------------------------------------------------
    /** The key's text description as the tables' and the editor's commands match it: lower
        case, "command" read as "ctrl" ("ctrl + z", "alt + cursor up", "f5"). */
    static juce::String describeKey (const juce::KeyPress& key);
    /** The character a description types: the whole description when it is one character, its
        last character when a space comes before it ("ctrl + d" and "shift + =" type "d" and
        "="), else 0. */
    static juce::juce_wchar getTypedCharacter (const juce::String& description);

    // Hooks ------------------------------------------------------------------------------------
    /** The derived table's own keys: true when it used the key. It may set extendSelection to
        keep the range selection after it moved the cursor; it arrives set while shift is held. */
    virtual bool handleTableKey (const juce::KeyPress& key, bool& extendSelection);
    /** Number-pad keys count as their main keys; when false they are left to others. */
    virtual bool isNumpadEnabled();
    /** The cursor cell is drawn darker while the table does not have the keyboard focus. */
    virtual bool dimsCursorWithoutFocus();
    /** Colours the cell editor for the cursor cell before it opens. */
    virtual void colourCellEditor (juce::TextEditor& editor);
    virtual bool canEditCurrentCell();
    /** The text the cell editor opens with; asked once each time it opens. */
    virtual juce::String getCellEditText();
    /** Stores an edited text into the model; true when it was taken. */
    virtual bool applyCellEditText (const juce::String& text, int column, int row);
    /** The ECMAScript expression that each printable character typed into the cell editor must
        match as a whole. */
    virtual juce::String getCellEditCharacterRegex (int column, int row);
    /** Moving the cursor row scrolls the table so that some rows beyond it stay in view. */
    virtual bool keepsCursorRowVisible();
    /** Closing the cell editor with its text applied leaves it open when applyCellEditText
        refuses the text; otherwise the editor closes whatever the answer. */
    virtual bool keepsRefusedEditOpen();

    // Cell editor ------------------------------------------------------------------------------
    /** Opens the editor on the cursor cell; with a first character it replaces the text. Does
        nothing on the row-number column, while the editor is open or when the derived table
        refuses the cell. */
    void showCellEditor (juce::juce_wchar firstCharacter);
    void showCellEditorNow();
    /** Closes an open editor, first applying its text when apply is set (text the table
        refuses keeps it open when keepsRefusedEditOpen); false when no editor was open. */
    bool hideCellEditor (bool apply);
    bool isCellEditorVisible() const noexcept    { return cellEditor.isVisible(); }
    /** Puts the editor over the cursor cell, its text 0.9 of the cell's height. */
    void placeCellEditor();

    // Columns ----------------------------------------------------------------------------------
    /** Shows or hides a column. An open editor on a column that goes closes first, as Escape
        closes it, so that the caller may move the cursor off the column. */
    void setColumnShown (int columnId, bool shown);

    void repaintCell (int visibleColumnIndex, int row);
    void repaintColumn (int visibleColumnIndex);
    /** The first visible column id at or after columnId; columnId when there is none. */
    int nextVisibleColumnId (int columnId) const;
    /** Places a label over the visible columns firstVisibleIndex .. lastVisibleIndex (the first
        alone when lastVisibleIndex is below 2) in the table's parent, from y 0 with the given
        height, its font height that proportion of the label's height. */
    void placeButtonOverColumn (LabelExtended& label, int firstVisibleIndex, int lastVisibleIndex,
                                int height, float fontProportion) const;

    // juce::Component --------------------------------------------------------------------------
    /** A paint of the table's area paints the table before its rows and cells, and paints over
        them last: the model learns there where each paint begins and ends. */
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    /** The table or its cell editor gained or lost the focus: while a dialog shows over the
        table, the dialog takes the focus. */
    void focusOfChildComponentChanged (FocusChangeType cause) override;
    /** Lays the columns out to the new width; an open cell editor follows its cell. */
    void resized() override;

    // juce::TableListBox: the layout changed without a resize ---------------------------------
    /** The header tells of shown, hidden and resized columns with a posted message. */
    void tableColumnsChanged (juce::TableHeaderComponent* changedHeader) override;
    void tableColumnsResized (juce::TableHeaderComponent* changedHeader) override;
    void listWasScrolled() override;

    // juce::KeyListener: the keys typed into the cell editor ---------------------------------
    /** Escape closes the editor, Return and Tab close it with its text applied; the cursor keys
        at the ends of the text apply it and move on. A printable character must match the
        column's expression, and is never typed with ctrl or alt held. X11 hands ctrl and a
        letter over with a control character, so the editor's own commands (copy, paste, undo)
        still reach it. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    // Members ----------------------------------------------------------------------------------
    /** Layout rule: true gives the data columns equal shares of the width, false the shares of
        columnPercentages. */
    bool minimumWidthColumns = true;
    /** Percent of the width left after the row-number column, per data column in visible
        order. */
    juce::Array<int> columnPercentages;
    /** The in-place cell editor, hidden while no cell is edited. */
    juce::TextEditor cellEditor;
    /** The cell where the current mouse drag started, -1 outside a drag. */
    int dragAnchorColumn = -1;
    int dragAnchorRow = -1;

private:
    /** The column id and the row under a point of the table, clamped to the table's columns
        and rows. */
    juce::Point<int> getCellAt (juce::Point<int> position);
    int getVisibleColumnWidth (int visibleIndex) const;
    int getVisibleColumnsWidth (int firstVisibleIndex, int endVisibleIndex) const;
    bool handleSharedKey (const juce::String& description, const juce::ModifierKeys& modifiers,
                          bool& extendSelection);
    bool isRefusedCharacter (const juce::KeyPress& key);
    /** Sets the column widths for the table's width. */
    void layOutColumns();
    /** After the layout changed, an open editor moves over its cell, or closes as Escape closes
        it when the table no longer shows the whole cell: keys never reach an editor that the
        user cannot see. */
    void followCellEditor();
    bool isCursorCellShown() const;
    /** While a dialog shows over the table, hands it the focus; true when one shows. */
    bool passFocusToDialog();
    void repaintCursorRow();

    BaseTableSource& sourceModel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseTable)
};

/** Sets the button's text, makes owner its listener when owner is a button listener, keeps the
    keyboard focus off it, sets a tooltip that is not empty and adds it visibly to owner. */
void setUpButton (juce::Component& owner, juce::Button& button, const juce::String& text,
                  const juce::String& tooltip);
