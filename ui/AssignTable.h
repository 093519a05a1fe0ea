#pragma once

#include "ui/AssignSource.h"
#include "ui/BaseTable.h"
#include <array>

/** The assign table component: the keys of the ASSIGN page, the double click that starts a
    capture, the in-place editor of the Pattern column and the paste of copied rows.

    Keys by column: Return selects the cursor trigger's pattern (Pattern) or starts and ends a
    capture (Key, Held Keys); a digit picks a pattern by its shown number (Pattern); Delete and
    Backspace clear the selected cells and remove triggers left empty; "+", "=" and "-" step keys,
    transpose chords (by 12 with alt) and step patterns; "ctrl + c" remembers the selected range
    and "ctrl + v" pastes its chords and patterns from the cursor on. Escape ends a capture. Keys
    the table does not use go on to the cursor keys of BaseTable and then to the parents.

    Message thread only. */
class AssignTable : public BaseTable
{
public:
    /** The model must outlive the table. */
    explicit AssignTable (AssignSource& tableModel);

    /** The model's own settings. */
    AppSettings* getSettings() const noexcept    { return assignSource.settings; }

    /** Remembers the range and what its rows hold now: chords, patterns, which rows have a
        trigger. */
    void copyTriggers (juce::Rectangle<int> range);
    /** Pastes the copied chords and patterns, as they were when copied, into the rows from row
        on; nothing unless something was copied and column is the first copied column. */
    void pasteTriggers (int column, int row);

    // BaseTable hooks ------------------------------------------------------------------------
    bool handleTableKey (const juce::KeyPress& key, bool& extendSelection) override;
    bool isNumpadEnabled() override;
    void colourCellEditor (juce::TextEditor& editor) override;
    /** Only the Pattern column of a row that holds a trigger. */
    bool canEditCurrentCell() override;
    juce::String getCellEditText() override;
    /** A pattern number of any length: one beyond the pattern list changes nothing. */
    bool applyCellEditText (const juce::String& text, int column, int row) override;
    juce::String getCellEditCharacterRegex (int column, int row) override;

    // juce::Component --------------------------------------------------------------------------
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;

    /** The range "ctrl + c" remembered (x is the first column id, 0 when nothing was copied). */
    juce::Rectangle<int> copiedRange;

private:
    /** A copied row: a sort, a step or a deletion moves triggers between the copy and the
        paste, so the values are kept, not the row. */
    struct CopiedRow
    {
        bool hasTrigger = false;
        juce::Array<int> heldNotes;
        /** Empty for none; the pattern is found by id when pasting. */
        juce::String patternId;
    };

    /** The pattern index a shown number stands for under the numbering setting. */
    int patternIndexForNumber (int number) const;
    void selectCursorTriggerPattern();
    void setCursorTriggerPattern (int index);
    void deleteSelection (juce::Rectangle<int> range);
    void stepSelection (juce::Rectangle<int> range, int direction, bool coarse);
    void stepKeys (juce::Rectangle<int> range, int direction, bool coarse);
    void stepHeldKeys (juce::Rectangle<int> range, int delta);
    void stepPatterns (juce::Rectangle<int> range, int direction);

    AssignSource& assignSource;
    /** One entry a table row, each with room for a full chord. */
    std::array<CopiedRow, AssignSource::maxTriggers> copiedRows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssignTable)
};
