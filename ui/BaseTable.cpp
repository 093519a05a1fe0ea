#include "ui/BaseTable.h"
#include "core/plugin/AppSettings.h"
#include "ui/LabelExtended.h"
#include "ui/LookAndFeel1.h"
#include "ui/PromptComponent.h"
#include <regex>

namespace
{
    constexpr int rowNumberColumnId = 1;
    constexpr int shownHeaderHeight = 20;
    constexpr int defaultRowHeight = 20;
    constexpr float designWidth = 730.0f;
    constexpr float designRowNumberWidth = 20.0f;

    /** A character that types something: not a control character, not DEL (X11 sends Delete
        as 0x7f) and not a C1 control. */
    bool isPrintable (juce::juce_wchar c)
    {
        return c >= 0x20 && c != 0x7f && ! (c >= 0x80 && c < 0xa0);
    }

    /** The main key for a number-pad digit, "+" for "=", else the key itself. */
    juce::KeyPress toMainKey (const juce::KeyPress& key)
    {
        const auto description = key.getTextDescription();

        if (description.length() == 8 && description.startsWith ("numpad ")
            && juce::CharacterFunctions::isDigit (description.getLastCharacter()))
        {
            const auto digit = description.getLastCharacter();
            return juce::KeyPress ((int) digit, juce::ModifierKeys(), digit);
        }

        if (description == "=")
            return juce::KeyPress ('+', juce::ModifierKeys(), '+');

        return key;
    }
}

BaseTable::BaseTable (BaseTableSource& tableModel)
    : juce::TableListBox ({}, nullptr), sourceModel (tableModel)
{
    setModel (&tableModel);
    setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setWantsKeyboardFocus (true);
    addMouseListener (this, true);

    if (sourceModel.showsRowNumbers())
        getHeader().addColumn ("#", rowNumberColumnId, 30, 0);

    const auto headerShown = sourceModel.showsHeader();
    getHeader().setVisible (headerShown);
    setHeaderHeight (headerShown ? shownHeaderHeight : 0);

    setRowHeight (defaultRowHeight);
    updateContent();
    getHeader().setStretchToFitActive (true);
    getViewport()->setScrollBarsShown (false, false, false, false);

    cellEditor.setName ("Table TextEditor");
    cellEditor.setJustification (juce::Justification::centred);
    cellEditor.setSelectAllWhenFocused (true);
    cellEditor.addKeyListener (this);
    addChildComponent (cellEditor);
}

//==============================================================================
bool BaseTable::handleTableKey (const juce::KeyPress&, bool&)               { return false; }
bool BaseTable::isNumpadEnabled()                                          { return true; }
bool BaseTable::dimsCursorWithoutFocus()                                   { return true; }
void BaseTable::colourCellEditor (juce::TextEditor&)                       {}
bool BaseTable::canEditCurrentCell()                                       { return true; }
juce::String BaseTable::getCellEditText()                                  { return "NotSet"; }
bool BaseTable::applyCellEditText (const juce::String&, int, int)          { return false; }
juce::String BaseTable::getCellEditCharacterRegex (int, int)               { return ".+"; }
bool BaseTable::keepsCursorRowVisible()                                    { return false; }
bool BaseTable::keepsRefusedEditOpen()                                     { return false; }

//==============================================================================
void BaseTable::showCellEditor (juce::juce_wchar firstCharacter)
{
    if (cellEditor.isVisible())
        return;

    if (sourceModel.showsRowNumbers() && (sourceModel.cursorColumn < 1 || sourceModel.getCurrentColumn() == rowNumberColumnId))
        return;

    if (! canEditCurrentCell())
        return;

    colourCellEditor (cellEditor);
    placeCellEditor();
    cellEditor.setText (getCellEditText(), false);
    cellEditor.setVisible (true);

    if (! cellEditor.hasKeyboardFocus (false))
        cellEditor.grabKeyboardFocus();

    if (firstCharacter != 0)
    {
        cellEditor.setText (juce::String::charToString (firstCharacter), false);
        cellEditor.moveCaretToEnd();
    }
}

void BaseTable::showCellEditorNow()
{
    showCellEditor (0);
}

bool BaseTable::hideCellEditor (bool apply)
{
    if (! cellEditor.isVisible())
        return false;

    const auto text = cellEditor.getText();
    const auto hadFocus = cellEditor.hasKeyboardFocus (true);
    const auto column = sourceModel.getCurrentColumn();
    const auto row = sourceModel.getCurrentRow();

    if (apply && keepsRefusedEditOpen())
    {
        if (! applyCellEditText (text, column, row))
            return true;

        apply = false;
    }

    // Otherwise closed before the text is applied, so that the derived table may move the cursor.
    cellEditor.setVisible (false);
    cellEditor.clear();

    if (hadFocus)
        grabKeyboardFocus();

    if (apply)
        applyCellEditText (text, column, row);

    repaint();
    return true;
}

void BaseTable::placeCellEditor()
{
    cellEditor.setBounds (getCellPosition (sourceModel.getCurrentColumn(), sourceModel.getCurrentRow(), true));
    // The face comes from this table's own look-and-feel, so two instances never mix fonts.
    cellEditor.applyFontToAllText (sourceModel.getLookAndFeel().boldFont.withHeight (0.9f * (float) cellEditor.getHeight()));
}

void BaseTable::followCellEditor()
{
    if (! cellEditor.isVisible())
        return;

    if (isCursorCellShown())
        placeCellEditor();
    else
        hideCellEditor (false);
}

bool BaseTable::isCursorCellShown() const
{
    if (getWidth() < 1 || ! getHeader().isColumnVisible (sourceModel.getCurrentColumn()))
        return false;

    // Only rows leave the view: the shown columns always fill the table's width. The rows' area
    // comes from the table's own bounds, not from the list's viewport, and no column width is
    // read: a derived table sets its row height in its resize before the viewport and the
    // columns are laid out anew, and the list tells of the changed rows in between.
    const auto row = getRowPosition (sourceModel.getCurrentRow(), true);
    const auto rows = getLocalBounds().withTrimmedTop (getHeaderHeight());
    return row.getY() >= rows.getY() && row.getBottom() <= rows.getBottom();
}

void BaseTable::setColumnShown (int columnId, bool shown)
{
    if (getHeader().isColumnVisible (columnId) == shown)
        return;

    if (! shown && cellEditor.isVisible() && sourceModel.getCurrentColumn() == columnId)
        hideCellEditor (false);

    getHeader().setColumnVisible (columnId, shown);
}

//==============================================================================
int BaseTable::getVisibleColumnWidth (int visibleIndex) const
{
    const auto& columns = getHeader();
    return columns.getColumnWidth (columns.getColumnIdOfIndex (visibleIndex, true));
}

int BaseTable::getVisibleColumnsWidth (int firstVisibleIndex, int endVisibleIndex) const
{
    auto width = 0;

    for (int index = juce::jmax (0, firstVisibleIndex); index < endVisibleIndex; ++index)
        width += getVisibleColumnWidth (index);

    return width;
}

void BaseTable::repaintCell (int visibleColumnIndex, int row)
{
    const auto columnId = getHeader().getColumnIdOfIndex (visibleColumnIndex, true);

    if (columnId != 0)
        repaint (getCellPosition (columnId, row, true));
}

void BaseTable::repaintColumn (int visibleColumnIndex)
{
    const auto column = getHeader().getColumnPosition (visibleColumnIndex);
    repaint (getHeader().getX() + column.getX(), 0, column.getWidth(), getHeight());
}

int BaseTable::nextVisibleColumnId (int columnId) const
{
    const auto& columns = getHeader();

    for (int id = columnId; id <= columns.getNumColumns (false); ++id)
        if (columns.isColumnVisible (id))
            return id;

    return columnId;
}

void BaseTable::placeButtonOverColumn (LabelExtended& label, int firstVisibleIndex, int lastVisibleIndex,
                                       int height, float fontProportion) const
{
    label.hasFontHeight = true;
    label.fontHeightFactor = fontProportion;

    const auto endVisibleIndex = (lastVisibleIndex < 2 || lastVisibleIndex < firstVisibleIndex) ? firstVisibleIndex + 1
                                                                                                 : lastVisibleIndex + 1;
    label.setBounds (getX() + getVisibleColumnsWidth (0, firstVisibleIndex), 0,
                     getVisibleColumnsWidth (firstVisibleIndex, endVisibleIndex), height);
}

//==============================================================================
bool BaseTable::keyPressed (const juce::KeyPress& pressed)
{
    // What still reaches the table while a dialog shows (a menu item played as its key) goes
    // nowhere.
    if (passFocusToDialog())
        return true;

    const auto modifiers = pressed.getModifiers();

    if (! isNumpadEnabled() && pressed.getTextDescription().startsWith ("numpad"))
        return false;

    const auto key = toMainKey (pressed);

    if (modifiers.isShiftDown() && ! sourceModel.hasRangeSelection())
        sourceModel.beginSelection();

    const auto column = sourceModel.getCurrentColumn();
    const auto row = sourceModel.getCurrentRow();
    auto extendSelection = modifiers.isShiftDown();
    auto consumed = handleTableKey (key, extendSelection);

    if (! consumed)
        consumed = handleSharedKey (describeKey (key),
                                    modifiers, extendSelection);

    // A move that does not extend the selection leaves no anchor behind.
    if (! extendSelection && (sourceModel.getCurrentColumn() != column || sourceModel.getCurrentRow() != row))
        sourceModel.clearSelection();

    if (consumed)
        repaint();

    return consumed;
}

bool BaseTable::handleSharedKey (const juce::String& description, const juce::ModifierKeys& modifiers,
                                 bool& extendSelection)
{
    const auto ctrl = modifiers.isCtrlDown() || modifiers.isCommandDown();
    const auto alt = modifiers.isAltDown();

    if (description.endsWith ("home"))
    {
        if (ctrl)
            sourceModel.setCursorColumn (sourceModel.showsRowNumbers() ? 2 : 1);
        else
            sourceModel.goToFirstRow (true);

        return true;
    }

    if (description.endsWith ("end"))
    {
        if (ctrl)
            sourceModel.setCursorColumn (sourceModel.getNumColumns());
        else
            sourceModel.goToLastRow();

        return true;
    }

    if (! ctrl && ! alt)
    {
        struct Move { const char* ending; int columns; int rows; };
        static constexpr Move moves[] = {
            { "cursor left", -1, 0 }, { "cursor right", 1, 0 }, { "cursor up", 0, -1 }, { "cursor down", 0, 1 }
        };

        for (const auto& move : moves)
        {
            if (description.endsWith (move.ending))
            {
                if (move.columns != 0)
                    sourceModel.moveCursorColumn (move.columns);
                else
                    sourceModel.moveCursorRow (move.rows);

                return true;
            }
        }
    }

    if (description == "f2")
    {
        showCellEditor (0);
        return true;
    }

    // Selects everything, and leaves the key to the parents too.
    if (description == "ctrl + a")
    {
        sourceModel.selectRange (1, 0, sourceModel.getNumColumns(), sourceModel.getNumRows() - 1);
        extendSelection = true;
    }

    return false;
}

bool BaseTable::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    if (originatingComponent != &cellEditor)
        return false;

    if (passFocusToDialog())
        return true;

    // Tab closes the editor as Return does; passed on, it would take the focus out of the table
    // and leave the editor open behind it.
    if (key.isKeyCode (juce::KeyPress::escapeKey) || key.isKeyCode (juce::KeyPress::returnKey)
        || key.isKeyCode (juce::KeyPress::tabKey))
    {
        hideCellEditor (! key.isKeyCode (juce::KeyPress::escapeKey));
        return true;
    }

    const auto caret = cellEditor.getCaretPosition();
    const auto leavesEditor = key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::downKey)
                           || (key.isKeyCode (juce::KeyPress::leftKey) && caret == 0)
                           || (key.isKeyCode (juce::KeyPress::rightKey) && caret == cellEditor.getTotalNumChars());

    if (leavesEditor)
    {
        hideCellEditor (true);

        // A refused text keeps the editor open, and the cursor where the edit is.
        return cellEditor.isVisible() || keyPressed (key);
    }

    // A refused character is swallowed; everything else is the editor's.
    return isRefusedCharacter (key);
}

bool BaseTable::isRefusedCharacter (const juce::KeyPress& key)
{
    const auto character = key.getTextCharacter();
    const auto modifiers = key.getModifiers();

    // Delete (0x7f on X11), ctrl + c and ctrl + v (control characters on X11) and the like stay
    // editing keys of the editor.
    if (! isPrintable (character))
        return false;

    // Modifier keys never type: X11 hands alt + a and ctrl + 9 over with "a" and "9".
    if (modifiers.isCtrlDown() || modifiers.isCommandDown() || modifiers.isAltDown())
        return true;

    const auto expression = getCellEditCharacterRegex (sourceModel.getCurrentColumn(), sourceModel.getCurrentRow());
    const std::wregex pattern (expression.toWideCharPointer(), std::regex::ECMAScript);
    return ! std::regex_match (std::wstring (1, (wchar_t) character), pattern);
}

//==============================================================================
juce::Point<int> BaseTable::getCellAt (juce::Point<int> position)
{
    const auto& columns = getHeader();
    const auto visibleColumns = columns.getNumColumns (true);
    auto column = visibleColumns > 0 ? columns.getColumnIdOfIndex (0, true) : rowNumberColumnId;

    // The last column whose left edge lies at or left of x: a shared edge belongs to the
    // column on its right, and x beyond either end to the column at that end.
    for (int index = 0; index < visibleColumns; ++index)
        if (position.x >= columns.getX() + columns.getColumnPosition (index).getX())
            column = columns.getColumnIdOfIndex (index, true);

    const auto top = getViewport()->getY() - getViewport()->getViewPositionY();
    const auto offset = position.y - top;
    const auto row = offset < 0 ? 0 : offset / getRowHeight();

    // The strip below the last row belongs to the last row: no row beyond the table exists.
    return { column, juce::jlimit (0, juce::jmax (0, sourceModel.getNumRows() - 1), row) };
}

void BaseTable::mouseMove (const juce::MouseEvent&)
{
    if (! cellEditor.hasKeyboardFocus (true) && ! hasKeyboardFocus (false) && sourceModel.settings->focusGridOnMouseOver)
        grabKeyboardFocus();
}

void BaseTable::mouseExit (const juce::MouseEvent&)
{
    dragAnchorColumn = -1;
    dragAnchorRow = -1;
}

void BaseTable::mouseUp (const juce::MouseEvent&)
{
    dragAnchorColumn = -1;
    dragAnchorRow = -1;
}

void BaseTable::mouseDrag (const juce::MouseEvent& event)
{
    if (! sourceModel.allowsRangeSelection())
        return;

    const auto relative = event.getEventRelativeTo (this);
    const auto cell = getCellAt (relative.getPosition());
    const auto rowNumbers = sourceModel.showsRowNumbers();

    // The drag starts where the button went down, however far the first drag event lies.
    if (dragAnchorColumn == -1)
    {
        const auto start = getCellAt (relative.getMouseDownPosition());
        dragAnchorColumn = rowNumbers && start.x == rowNumberColumnId ? 2 : start.x;
        dragAnchorRow = start.y;
    }

    if (! sourceModel.canEditCell (dragAnchorRow, dragAnchorColumn))
        return;

    if (rowNumbers && cell.x == rowNumberColumnId)
    {
        sourceModel.setCursorRow (cell.y);
        sourceModel.selectRange (rowNumberColumnId, sourceModel.getCurrentRow(), sourceModel.getNumColumns(), dragAnchorRow);
    }
    else
    {
        sourceModel.setCursorColumn (cell.x);
        sourceModel.setCursorRow (cell.y);
        sourceModel.selectRange (sourceModel.getCurrentColumn(), sourceModel.getCurrentRow(), dragAnchorColumn, dragAnchorRow);
    }

    repaint();
}

void BaseTable::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (sourceModel.showsRowNumbers() && getCellAt (event.getEventRelativeTo (this).getPosition()).x == rowNumberColumnId)
        return;

    showCellEditor (0);
}

void BaseTable::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Wheel events over the rows reach the table twice: as a listener of the row, and passed up
    // to the table itself. Only the second counts.
    if (event.eventComponent != this)
        return;

    grabKeyboardFocus();

    if (event.mods.isShiftDown())
    {
        if (! sourceModel.selecting)
            sourceModel.beginSelection();
    }
    else if (sourceModel.allowsRangeSelection())
    {
        sourceModel.selecting = false;
        sourceModel.anchorColumn = -1;
        sourceModel.anchorRow = -1;
    }

    sourceModel.moveCursorRow (wheel.deltaY < 0.0f ? 1 : -1);
    repaint();
}

void BaseTable::focusGained (FocusChangeType)
{
    repaintCursorRow();
}

void BaseTable::focusLost (FocusChangeType)
{
    repaintCursorRow();
}

void BaseTable::focusOfChildComponentChanged (FocusChangeType)
{
    // The window system gives the focus back to the component that held it before the window
    // lost it, a dialog shown meanwhile or not.
    if (hasKeyboardFocus (true))
        passFocusToDialog();
}

bool BaseTable::passFocusToDialog()
{
    auto* dialog = PromptComponent::findShownOver (*this);

    if (dialog == nullptr)
        return false;

    dialog->focusFirstInput();
    return true;
}

void BaseTable::repaintCursorRow()
{
    repaintRow (sourceModel.getCurrentRow());
}

//==============================================================================
void BaseTable::paint (juce::Graphics& g)
{
    sourceModel.beginPaint();
    juce::TableListBox::paint (g);
}

void BaseTable::paintOverChildren (juce::Graphics& g)
{
    juce::TableListBox::paintOverChildren (g);
    sourceModel.endPaint();
}

void BaseTable::resized()
{
    juce::TableListBox::resized();
    layOutColumns();
    followCellEditor();
}

void BaseTable::tableColumnsChanged (juce::TableHeaderComponent* changedHeader)
{
    juce::TableListBox::tableColumnsChanged (changedHeader);
    followCellEditor();
}

void BaseTable::tableColumnsResized (juce::TableHeaderComponent* changedHeader)
{
    juce::TableListBox::tableColumnsResized (changedHeader);
    followCellEditor();
}

void BaseTable::listWasScrolled()
{
    juce::TableListBox::listWasScrolled();
    followCellEditor();
}

void BaseTable::layOutColumns()
{
    auto& columns = getHeader();

    if (columns.getNumColumns (true) == 0 || getWidth() < 1)
        return;

    const auto rowNumbers = sourceModel.showsRowNumbers() && columns.isColumnVisible (rowNumberColumnId);
    const auto rowNumberWidth = rowNumbers ? (int) ((float) sourceModel.getLookAndFeel().editorWidth / designWidth * designRowNumberWidth) : 0;
    const auto available = getWidth() - rowNumberWidth;

    juce::Array<int> dataColumns;

    for (int index = 0; index < columns.getNumColumns (true); ++index)
        if (const auto id = columns.getColumnIdOfIndex (index, true); ! (rowNumbers && id == rowNumberColumnId))
            dataColumns.add (id);

    // Widths are set one by one, so the header must not stretch the others after each one.
    const auto stretch = columns.isStretchToFitActive();
    columns.setStretchToFitActive (false);

    if (rowNumbers)
        columns.setColumnWidth (rowNumberColumnId, rowNumberWidth);

    auto used = 0;

    for (int k = 0; k < dataColumns.size(); ++k)
    {
        const auto share = minimumWidthColumns ? 1.0f / (float) dataColumns.size()
                                               : (float) columnPercentages[k] / 100.0f;
        const auto isLast = k == dataColumns.size() - 1;
        columns.setColumnWidth (dataColumns[k], isLast ? available - used : (int) (share * (float) available));
        used += columns.getColumnWidth (dataColumns[k]);
    }

    columns.setStretchToFitActive (stretch);
}

//==============================================================================
void setUpButton (juce::Component& owner, juce::Button& button, const juce::String& text, const juce::String& tooltip)
{
    button.setButtonText (text);

    // The button's listener list takes each listener once.
    if (auto* listener = dynamic_cast<juce::Button::Listener*> (&owner))
        button.addListener (listener);

    button.setWantsKeyboardFocus (false);

    if (tooltip.isNotEmpty())
        button.setTooltip (tooltip);

    owner.addAndMakeVisible (button);
}

//==============================================================================
juce::String BaseTable::describeKey (const juce::KeyPress& key)
{
    return key.getTextDescription().toLowerCase().replace ("command", "ctrl");
}

juce::juce_wchar BaseTable::getTypedCharacter (const juce::String& description)
{
    const auto length = description.length();

    if (length == 1)
        return description[0];

    if (length > 1 && description[length - 2] == ' ')
        return description[length - 1];

    return 0;
}
