#include "ui/PatternTable.h"
#include "core/plugin/AppSettings.h"
#include "core/util/TextToInt.h"
#include "ui/LookAndFeel1.h"
#include "ui/LockedCurrentPattern.h"
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    constexpr int rowsJumpedByPageKeys = 4;

    bool isNoteColumn (int column)
    {
        return column >= PatternRow::firstNoteColumn && column <= PatternRow::lastNoteColumn;
    }

    bool isCtrlDown (const juce::ModifierKeys& modifiers)
    {
        return modifiers.isCtrlDown() || modifiers.isCommandDown();
    }

    /** A function key that puts the cursor on row 0 and then moves it down some rows. */
    struct RowJump
    {
        const char* key;
        int rows;
        /** With ctrl the key is the editor's. */
        bool onlyWithoutCtrl;
    };

    constexpr RowJump rowJumps[] = {
        { "f5", 0, true }, { "f6", 4, true }, { "f7", 8, true }, { "f8", 12, false }, { "f9", 15, false }
    };
}

PatternTable::PatternTable (BaseTableSource& gridModel)
    : BaseTable (gridModel)
{
    setName ("PatternTable");

    // Real widths come from the table's own layout; every column may be hidden or shown.
    constexpr int columnFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::draggable
                        | juce::TableHeaderComponent::appearsOnColumnMenu;

    for (int id = PatternRow::firstNoteColumn; id <= PatternRow::ccColumn; ++id)
        getHeader().addColumn (getColumnName (id), id, 1, 1, -1, columnFlags, -1);

    setWantsKeyboardFocus (true);
}

PatternTable::~PatternTable() = default;

juce::String PatternTable::getColumnName (int columnId)
{
    if (columnId >= PatternRow::firstNoteColumn && columnId <= PatternRow::lastNoteColumn)
        return "Col " + juce::String (columnId - 1);

    switch (columnId)
    {
        case PatternRow::rowNumberColumn: return "#";
        case PatternRow::gateColumn:      return "Gate";
        case PatternRow::velocityColumn:  return "Vel";
        case PatternRow::offsetColumn:    return "Offset";
        case PatternRow::ccColumn:        return "CC";
        default:                          return {};
    }
}

AppSettings& PatternTable::getSettings() const
{
    return *getSource().settings;
}

//==============================================================================
bool PatternTable::isNumpadEnabled()
{
    return getSettings().useNumpad;
}

bool PatternTable::canEditCurrentCell()
{
    auto& settings = getSettings();

    if (getSource().getCurrentColumn() != PatternRow::offsetColumn || settings.repeatView)
        return true;

    const CurrentPatternRead current (settings);
    const auto* row = current.pattern.getRow (getSource().getCurrentRow());
    return row == nullptr || row->canEditStartOffset();
}

juce::String PatternTable::getEditText (const PatternRow& row, int column) const
{
    juce::String text;

    if (isNoteColumn (column))
        text = row.getNoteText (column - PatternRow::firstNoteColumn);
    else if (column == PatternRow::offsetColumn)
        text = getSettings().repeatView ? row.getRepeatText() : row.getStartOffsetText();
    else if (column >= PatternRow::gateColumn && column <= PatternRow::ccColumn)
        text = row.getCellText (column);

    return text == "-" ? juce::String() : text;
}

juce::String PatternTable::getCellEditText()
{
    // The id under the same hold of the song lock as the text: the editor edits the pattern
    // whose text it shows, though a chain step or a trigger key selects another meanwhile.
    const CurrentPatternRead current (getSettings());
    editedPatternId = current.pattern.getId();
    const auto* row = current.pattern.getRow (getSource().getCurrentRow());
    return row != nullptr ? getEditText (*row, getSource().getCurrentColumn()) : juce::String();
}

bool PatternTable::applyCellEditText (const juce::String& text, int column, int row)
{
    auto& settings = getSettings();
    const AppSettings::SongLock lock (settings);
    const auto index = settings.song.indexOfPatternWithId (editedPatternId);

    // Deleted, or replaced by a paste, a clear or a restore: nothing is left to store it in.
    if (index < 0)
        return true;

    auto& pattern = *settings.song.getPattern (index);
    auto* target = pattern.getRow (row);

    if (target == nullptr)
        return false;

    // Text left as the editor opened it writes nothing: no undo step for a controller value or
    // a repeat count stored again, and no gate that the offset shortens stored as shown.
    if (text == getEditText (*target, column))
        return true;

    const CellChange change (settings, pattern);

    if (target->setValueFromText (text, column))
        return true;

    // The row answers an offset or repeat count equal to the stored one as refused; for the
    // editor that is an edit that changes nothing, and it closes.
    return column == PatternRow::offsetColumn && leadingInt (text) == target->getValue (column, false);
}

juce::String PatternTable::getCellEditCharacterRegex (int column, int)
{
    if (column >= PatternRow::rowNumberColumn && column <= PatternRow::lastNoteColumn)
        return "([0-9]|\\+|-)";

    if (column >= PatternRow::gateColumn && column <= PatternRow::ccColumn)
        return "[0-9]";

    return ".+";
}

void PatternTable::colourCellEditor (juce::TextEditor& editor)
{
    const auto& lf = getSource().getLookAndFeel();
    const auto column = getSource().getCurrentColumn();
    auto background = lf.textEditBgActive;

    if (isNoteColumn (column))
        background = lf.gridStartOffset;
    else if (column == PatternRow::gateColumn)
        background = lf.gridGate;
    else if (column == PatternRow::velocityColumn)
        background = lf.gridVel;
    else if (column == PatternRow::offsetColumn)
        background = getSettings().repeatView ? lf.repeatColour : lf.gridStartOffset;
    else if (column == PatternRow::ccColumn)
        background = lf.gridCc;

    editor.setColour (juce::TextEditor::backgroundColourId, background);
    editor.setColour (juce::CaretComponent::caretColourId, juce::Colour (0xFF000000));
}

bool PatternTable::keepsRefusedEditOpen()
{
    return true;
}

void PatternTable::resized()
{
    // The rows first: the base's layout places an open cell editor on the rows as they will be.
    setRowHeight (juce::jmax (1, getHeight() / rowsPerHeight));
    BaseTable::resized();
}

void PatternTable::closeCellEditorIntoItsPattern()
{
    hideCellEditor (true);

    // Refused text keeps the editor open for the user to mend; over another pattern's grid it
    // would only mislead.
    hideCellEditor (false);
}

void PatternTable::followShownPattern()
{
    if (! isCellEditorVisible())
        return;

    bool switched = false;

    {
        const CurrentPatternRead current (getSettings());
        switched = current.pattern.getId() != editedPatternId;
    }

    if (switched)
        closeCellEditorIntoItsPattern();
}

//==============================================================================
int PatternTable::getDigit (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code >= '0' && code <= '9')
        return code - '0';

    // X11 types ctrl + 8 as DEL.
    constexpr int controlEight = 127;
    return code == controlEight && isCtrlDown (key.getModifiers()) ? 8 : -1;
}

bool PatternTable::handleTableKey (const juce::KeyPress& key, bool& extendSelection)
{
    const auto description = describeKey (key);
    const auto modifiers = key.getModifiers();

    if (const auto digit = getDigit (key); digit >= 0)
    {
        // Shift typed with a digit selects nothing: some layouts need it for every digit.
        extendSelection = false;
        return handleDigit (digit, modifiers);
    }

    if (handleNamedKey (description))
        return true;

    if (const auto typed = getTypedCharacter (description); typed != 0 && handleTypedCharacter (typed, modifiers, extendSelection))
        return true;

    if (handleRowJump (description, modifiers))
        return true;

    return handOnToEditor (key);
}

bool PatternTable::handleDigit (int digit, const juce::ModifierKeys& modifiers)
{
    auto& settings = getSettings();
    auto& source = getSource();

    if (isCtrlDown (modifiers))
    {
        if (digit <= maxLineMoveIncrement)
            settings.lineMoveIncrement = digit;

        return true;
    }

    if (modifiers.isAltDown())
        return true;

    if (! source.isCursorInNoteColumn())
    {
        showCellEditor ((juce::juce_wchar) ('0' + digit));
        return true;
    }

    {
        // The cell's own setter records the undo snapshot, and none when the index stays.
        const LockedCurrentPattern current (settings);

        if (auto* row = current.pattern.getRow (source.getCurrentRow()))
            row->setValue (source.getCurrentColumn(), digit, false);
    }

    source.moveCursorRow (settings.lineMoveIncrement);
    return true;
}

bool PatternTable::handleNamedKey (const juce::String& description)
{
    auto& source = getSource();
    const auto lineMoveIncrement = getSettings().lineMoveIncrement;

    if (description == "ctrl + z")
        undo();
    else if (description == "ctrl + y" || description == "ctrl + shift + z")
        redo();
    else if (description == "ctrl + c")
        copySelection (source.getSelectionRange());
    else if (description == "ctrl + v")
        paste (source.getCurrentColumn(), source.getCurrentRow());
    else if (description == "ctrl + x")
        cutSelection (source.getSelectionRange());
    else if (description == "t")
        insertTransposeProgression (source.getCurrentColumn(), source.getCurrentRow());
    else if (description == "insert")
        insertRow (source.getCurrentRow());
    else if (description == "ctrl + backspace")
        deleteRow (source.getCurrentRow());
    else if (description == "alt + cursor up" || description == "alt + cursor down")
    {
        const auto up = description.endsWith ("up");
        rotateRows (up);
        source.moveCursorRow (up ? -1 : 1);
    }
    else if (description == "delete" || description == "backspace")
    {
        clearCells (source.getSelectionRange());
        source.moveCursorRow (lineMoveIncrement);
    }
    else if (description != "return")
        return false;

    return true;
}

bool PatternTable::handleTypedCharacter (juce::juce_wchar typed, const juce::ModifierKeys& modifiers,
                                         bool& extendSelection)
{
    auto& source = getSource();

    switch (typed)
    {
        case 'd':
        case 'e':
            if (duplicateSelection (source.getSelectionRange(), typed == 'e') && typed == 'd')
                extendSelection = true;
            return true;

        case 'f': eventFillSelection (source.getSelectionRange()); return true;
        case 'g': toggleLengthAdjustment(); return true;
        case 'l': legatoLength (source.getSelectionRange()); return true;
        case 'r': valueRamp (source.getSelectionRange()); return true;

        case '+':
        case '=':
        case '-':
            stepValues (source.getSelectionRange(), typed != '-', isCtrlDown (modifiers), modifiers.isAltDown());
            return true;

        default:
            return false;
    }
}

bool PatternTable::handleRowJump (const juce::String& description, const juce::ModifierKeys& modifiers)
{
    auto& source = getSource();

    if (description.endsWith ("page up") || description.endsWith ("page down"))
    {
        source.moveCursorRow (description.endsWith ("up") ? -rowsJumpedByPageKeys : rowsJumpedByPageKeys);
        return true;
    }

    // The whole last word, so that F15 is not F5.
    const auto key = description.fromLastOccurrenceOf (" ", false, false);

    for (const auto& jump : rowJumps)
    {
        if (key != jump.key || (jump.onlyWithoutCtrl && isCtrlDown (modifiers)))
            continue;

        source.goToFirstRow (false);

        if (jump.rows != 0)
            source.moveCursorRow (jump.rows);

        return true;
    }

    return false;
}

bool PatternTable::handOnToEditor (const juce::KeyPress& key)
{
    if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
        if (auto* listener = dynamic_cast<juce::KeyListener*> (editor))
            return listener->keyPressed (key, this);

    return false;
}
