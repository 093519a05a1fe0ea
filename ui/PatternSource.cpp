#include "ui/PatternSource.h"
#include "core/plugin/AppSettings.h"
#include "ui/BaseTable.h"
#include "ui/LookAndFeel1.h"
#include "ui/PatternComponent.h"

namespace
{
    constexpr int rowNumberColumn = PatternRow::rowNumberColumn;

    bool isNoteColumn (int column)
    {
        return column >= PatternRow::firstNoteColumn && column <= PatternRow::lastNoteColumn;
    }

    bool holdsNote (const PatternRow& row)
    {
        for (const auto& cell : row.columns)
            if (cell.note > 0)
                return true;

        return false;
    }

    /** value / full of the width, in double precision, truncated to whole pixels. */
    int barFor (int value, double full, int width)
    {
        return (int) ((double) value / full * (double) width);
    }
}

PatternSource::PatternSource (AppSettings* owner, BaseTable* tableToServe)
    : BaseTableSource (owner, tableToServe)
{
}

//==============================================================================
PatternSource::ValueCell PatternSource::describeValueCell (const PatternRow& row, int column, int width,
                                                           bool repeatView, bool rowDisabled, const LookAndFeel1& lf)
{
    ValueCell cell;
    cell.rowHoldsNote = holdsNote (row);

    switch (column)
    {
        case PatternRow::gateColumn:
        {
            const auto gate = row.getEffectiveGate();
            cell.text = juce::String (gate);
            cell.barLength = barFor (gate, 100.0, width);
            cell.colour = lf.gridGate;
            cell.drawn = true;

            if (gate > 100 && ! rowDisabled)
                cell.mark = (float) gate / 1600.0f;

            break;
        }

        case PatternRow::velocityColumn:
            cell.text = juce::String (row.vel);
            cell.barLength = barFor (row.vel, 127.0, width);
            cell.colour = lf.gridVel;
            cell.drawn = true;
            break;

        case PatternRow::offsetColumn:
            if (repeatView)
            {
                cell.text = row.getRepeatText();
                cell.barLength = barFor (row.repeat, 3.0, width);
                cell.colour = lf.repeatColour;
            }
            else
            {
                cell.text = row.getStartOffsetText();
                cell.barLength = barFor (row.getEffectiveStartOffset(), 67.0, width);
                cell.colour = lf.gridStartOffset;
            }

            cell.drawn = cell.text.isNotEmpty();
            break;

        case PatternRow::ccColumn:
        {
            const auto value = row.pattern != nullptr ? row.getCcValue (row.pattern->lastCC) : -1;
            cell.text = value < 0 ? juce::String() : juce::String (value);
            cell.barLength = value < 0 ? 0 : barFor (value, 127.0, width);
            cell.colour = lf.gridCc;
            cell.drawn = cell.text.isNotEmpty();
            // A controller value is sent whether or not the row plays a note.
            cell.rowHoldsNote = true;
            break;
        }

        default:
            break;
    }

    return cell;
}

juce::Colour PatternSource::noteTextColour (const juce::String& text, juce::Colour textColour, bool rowDisabled)
{
    if (text != "-")
        return textColour;

    return textColour.withAlpha ((juce::uint8) (rowDisabled ? 0 : 0x33));
}

//==============================================================================
int PatternSource::getNumRows()
{
    return numRows;
}

int PatternSource::getRowState (int row, bool honourHighlight)
{
    if (row == settings->uiSync.playingStep.load() && (! honourHighlight || highlightsRows()))
        return playingRowState;

    if (row == getCurrentRow())
        return cursorRowState;

    return row % 4 == 0 ? markedRowState : plainRowState;
}

bool PatternSource::isRowDisabled (int row)
{
    const AppSettings::ModelLock lock (*settings);
    const auto* pattern = settings->engine.getCurrentPattern();
    return pattern != nullptr && row >= pattern->steps;
}

bool PatternSource::isCellDisabled (int row, int)
{
    return isRowDisabled (row);
}

bool PatternSource::allowsEditingDisabledRows()     { return true; }
bool PatternSource::isWrappingEnabled()             { return settings->gridWrapping; }
int PatternSource::getLineMoveIncrement()           { return settings->lineMoveIncrement; }
bool PatternSource::areRowNumbersFromZero()         { return settings->gridNumbersFromZero; }

void PatternSource::wrapToPreviousPattern()
{
    if (! settings->gridWrappingChained)
        return;

    // The host parameters follow the new pattern once the lock is released.
    const AppSettings::ModelLock lock (*settings);
    settings->engine.selectPreviousPattern (true);
}

void PatternSource::wrapToNextPattern()
{
    if (! settings->gridWrappingChained)
        return;

    const AppSettings::ModelLock lock (*settings);
    settings->engine.selectNextPattern (true);
}

int PatternSource::getColumnTextWidthInChars (int column)
{
    if (column == rowNumberColumn)
        return 2;

    return isNoteColumn (column) ? 4 : 3;
}

void PatternSource::showPopupMenu()
{
    if (auto* page = table->findParentComponentOfClass<PatternComponent>())
        page->showGridEditMenu (nullptr);
}

//==============================================================================
PatternSource::CellSnapshot PatternSource::takeCellSnapshot (int row, int column, int width)
{
    CellSnapshot snapshot;
    const auto& lf = getLookAndFeel();
    const AppSettings::ModelLock lock (*settings);
    const auto* pattern = settings->engine.getCurrentPattern();

    // The framework may ask for rows beyond the pattern's.
    if (pattern == nullptr || ! juce::isPositiveAndBelow (row, pattern->rows.size()))
        return snapshot;

    const auto& patternRow = *pattern->rows.getUnchecked (row);
    snapshot.valid = true;
    snapshot.steps = pattern->steps;

    if (isNoteColumn (column))
        snapshot.noteText = patternRow.getNoteText (column - PatternRow::firstNoteColumn);
    else
        snapshot.value = describeValueCell (patternRow, column, width, settings->repeatView, row >= pattern->steps, lf);

    return snapshot;
}

void PatternSource::paintCellContent (juce::Graphics& g, int row, int column, int width, int height,
                                      juce::Colour textColour, bool inSelection)
{
    if (column == rowNumberColumn || column > PatternRow::ccColumn)
        return;

    const auto snapshot = takeCellSnapshot (row, column, width);

    if (! snapshot.valid)
        return;

    const auto disabled = row >= snapshot.steps;

    if (isNoteColumn (column))
    {
        g.setColour (noteTextColour (snapshot.noteText, textColour, disabled));
        g.drawText (snapshot.noteText, 0, 0, width, height, juce::Justification::centred, false);
        return;
    }

    const auto& cell = snapshot.value;

    if (! cell.drawn)
        return;

    auto& lf = getLookAndFeel();
    lf.drawGridCellBox (g, cell.barLength, width, height, row, isCursorCell (column, row), inSelection,
                        cell.rowHoldsNote, cell.colour, lf.gridBg, cell.text, snapshot.steps, cell.mark);
}
