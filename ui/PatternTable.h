#pragma once

#include "ui/BaseTable.h"
#include <memory>

class Pattern;

/** The pattern grid: the row-number column "#", the note columns "Col 1" to "Col 8" (ids 2 to
    9) and the value columns "Gate", "Vel", "Offset" and "CC" (ids 10 to 13), on a PatternSource.
    Columns 6 to 9 are shown only in the wide layout (see PatternComponent::resized).

    It holds the grid's clipboard for the copy, cut, paste and duplicate commands, which, with
    the grid's other key commands and cell-editor hooks, override BaseTable's hooks.

    Message thread only. */
class PatternTable : public BaseTable
{
public:
    /** Adds the columns 2 to 13 after the row-number column; the model must outlive the table. */
    explicit PatternTable (BaseTableSource& gridModel);
    ~PatternTable() override;

    /** The header text of a column id; empty for ids outside 1 to 13. */
    static juce::String getColumnName (int columnId);

    /** A full copy of the pattern taken by the last copy, cut or duplicate; null until then. */
    std::unique_ptr<Pattern> clipboardPattern;
    /** The selection when the copy was taken (first column, first row, column span, row span);
        a first column of 0 means that nothing was copied. */
    juce::Rectangle<int> clipboardArea;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternTable)
};
