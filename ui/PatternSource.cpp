/*
 * Serves the pattern grid's rows, states and cell painting from the engine's current pattern
 * without keeping the pattern itself. beginPaint copies every shown row's plain values into shown
 * under one take of the song lock. paintCellContent then reads that copy through getPaintValues,
 * and describeValueCell turns a RowValues into text, bar length and colour for the look and feel
 * to draw. Outside a paint, each read copies afresh under the lock. Cursor wrapping looks up the
 * neighbouring chained pattern under the song lock and selects it under the model lock as well.
 */
#include "ui/PatternSource.h"
#include "core/plugin/AppSettings.h"
#include "ui/BaseTable.h"
#include "ui/LookAndFeel1.h"
#include "ui/PatternComponent.h"

namespace
{
    // Column 1, the "#" column, which paints nothing here and is two characters wide.
    constexpr int rowNumberColumn = PatternRow::rowNumberColumn;

    bool isNoteColumn (int column)
    {
        return column >= PatternRow::firstNoteColumn && column <= PatternRow::lastNoteColumn;
    }

    bool rowHoldsNote (const PatternRow& row)
    {
        // Note index 0 counts as no note, so a row whose cells all hold index 0 is drawn as
        // silent.
        for (const auto& cell : row.getCells())
            if (cell.getNoteIndex() > 0)
                return true;

        return false;
    }

    /** value / full of the width, in double precision, truncated to whole pixels. */
    int barFor (int value, double full, int width)
    {
        // Example: a velocity of 64 in a 50-pixel cell gives 64 / 127 * 50 = 25.2, drawn as 25.
        return (int) ((double) value / full * (double) width);
    }
}

PatternSource::PatternSource (AppSettings* owner, BaseTable* tableToServe)
    : BaseTableSource (owner, tableToServe)
{
}

//==============================================================================
PatternSource::RowValues PatternSource::RowValues::of (const PatternRow& row)
{
    RowValues values;
    values.cells = row.getCells();

    // The copies point at no live row; once the lock is released they are only read for their
    // text.
    for (auto& cell : values.cells)
        cell.row = nullptr;

    values.gate = row.getEffectiveGate();
    values.velocity = row.getVelocity();
    values.offset = row.getEffectiveStartOffset();
    values.repeat = row.getRepeat();
    // A row without a pattern has no CC lane to read, so it keeps -1 and its CC cell stays empty.
    values.ccValue = row.pattern != nullptr ? row.getCcValue (row.pattern->getLastCc()) : -1;
    values.holdsNote = rowHoldsNote (row);
    return values;
}

PatternSource::ValueCell PatternSource::describeValueCell (const RowValues& row, int column, int width,
                                                           bool repeatView, bool rowDisabled, const LookAndFeel1& lf)
{
    ValueCell cell;
    cell.rowHoldsNote = row.holdsNote;

    switch (column)
    {
        case PatternRow::gateColumn:
            cell.text = juce::String (row.gate);
            // A gate above 100 gives a bar longer than the cell; for example, 150 in 40 pixels
            // gives 60, which the box clips.
            cell.barLength = barFor (row.gate, 100.0, width);
            cell.colour = lf.gridGate;
            cell.drawn = true;

            // Only gates above 100 in an enabled row get the lighter mark. For example, a gate of
            // 200 gives 200 / 1600 = 0.125 of the bar.
            if (row.gate > 100 && ! rowDisabled)
                cell.mark = (float) row.gate / 1600.0f;

            break;

        case PatternRow::velocityColumn:
            cell.text = juce::String (row.velocity);
            cell.barLength = barFor (row.velocity, 127.0, width);
            cell.colour = lf.gridVel;
            cell.drawn = true;
            break;

        // A repeat count of 1 and an offset of 0 show no text, as the row's own texts have it.
        case PatternRow::offsetColumn:
            if (repeatView)
            {
                cell.text = row.repeat == 1 ? juce::String() : juce::String (row.repeat);
                cell.barLength = barFor (row.repeat, 3.0, width);
                cell.colour = lf.repeatColour;
            }
            else
            {
                cell.text = row.offset == 0 ? juce::String() : juce::String (row.offset);
                cell.barLength = barFor (row.offset, 67.0, width);
                cell.colour = lf.gridStartOffset;
            }

            // A repeat of 1 or an offset of 0 gives empty text, so no box is drawn at all.
            cell.drawn = cell.text.isNotEmpty();
            break;

        case PatternRow::ccColumn:
            cell.text = row.ccValue < 0 ? juce::String() : juce::String (row.ccValue);
            // With no CC value, the bar is 0 rather than a length computed from -1.
            cell.barLength = row.ccValue < 0 ? 0 : barFor (row.ccValue, 127.0, width);
            cell.colour = lf.gridCc;
            cell.drawn = cell.text.isNotEmpty();
            // A controller value is sent whether or not the row plays a note.
            cell.rowHoldsNote = true;
            break;

        default:
            break;
    }

    return cell;
}

juce::Colour PatternSource::noteTextColour (const juce::String& text, juce::Colour textColour, bool rowDisabled)
{
    if (text != "-")
        return textColour;

    // Only the dash of an empty cell is dimmed: alpha 0x33 in an enabled row, fully transparent
    // beyond the steps.
    return textColour.withAlpha ((juce::uint8) (rowDisabled ? 0 : 0x33));
}

//==============================================================================
int PatternSource::getNumRows()
{
    return numRows;
}

int PatternSource::getRowState (int row, bool honourHighlight)
{
    // The playing step wins over the cursor. When honourHighlight is set, it wins only while
    // highlightsRows() is on; otherwise the cursor row or the four-row marking decides.
    if (row == settings->uiSync.playingStep.load() && (! honourHighlight || highlightsRows()))
        return playingRowState;

    if (row == getCurrentRow())
        return cursorRowState;

    // Rows 0, 4, 8 and 12 are marked. A cursor on row 4 still shows the cursor state.
    return row % 4 == 0 ? markedRowState : plainRowState;
}

bool PatternSource::isRowDisabled (int row)
{
    // During a paint, the steps copied at its start decide, so the dimming matches the cells drawn
    // from the same copy.
    if (painting)
        return row >= shown.steps;

    const AppSettings::SongLock lock (*settings);
    const auto* pattern = settings->engine.getCurrentPattern();
    // Without a current pattern, no row counts as disabled.
    return pattern != nullptr && row >= pattern->getSteps();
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

    // The chain is walked under the song lock alone; the host parameters follow the new
    // pattern once the locks are released.
    const AppSettings::SongLock songLock (*settings);
    // The target is found under the song lock, and the model lock is taken inside it only for the
    // selection.
    const auto target = settings->engine.findPreviousPattern (true);
    const AppSettings::ModelLock lock (*settings);
    settings->engine.selectPattern (target);
}

void PatternSource::wrapToNextPattern()
{
    if (! settings->gridWrappingChained)
        return;

    const AppSettings::SongLock songLock (*settings);
    const auto target = settings->engine.findNextPattern (true);
    const AppSettings::ModelLock lock (*settings);
    settings->engine.selectPattern (target);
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
void PatternSource::beginPaint()
{
    // One copy per paint: every cell painted until endPaint reads this same snapshot.
    copyPaintValues();
    painting = true;
}

void PatternSource::endPaint()
{
    painting = false;
}

void PatternSource::copyPaintValues()
{
    const AppSettings::SongLock lock (*settings);
    const auto* pattern = settings->engine.getCurrentPattern();
    // Reset before the null check, so that with no current pattern every cell returns early and
    // draws nothing.
    shown.numRowsCopied = 0;

    if (pattern == nullptr)
        return;

    shown.steps = pattern->getSteps();
    // A pattern with fewer rows than the grid, for example 12, leaves rows 12 to 15 uncopied; they
    // paint nothing.
    shown.numRowsCopied = juce::jmin (numRows, pattern->getNumRows());

    for (int row = 0; row < shown.numRowsCopied; ++row)
        shown.rows[(size_t) row] = RowValues::of (*pattern->getRow (row));
}

const PatternSource::PaintValues& PatternSource::getPaintValues()
{
    // Outside a paint, each call copies all rows under the lock again.
    if (! painting)
        copyPaintValues();

    return shown;
}

void PatternSource::paintCellContent (juce::Graphics& g, int row, int column, int width, int height,
                                      juce::Colour textColour, bool inSelection)
{
    // Column 1 and any id past the CC column draw nothing.
    if (column == rowNumberColumn || column > PatternRow::ccColumn)
        return;

    const auto& values = getPaintValues();

    // Rejects negative rows as well as rows past the copied count.
    if (! juce::isPositiveAndBelow (row, values.numRowsCopied))
        return;

    const auto& rowValues = values.rows[(size_t) row];
    const auto disabled = row >= values.steps;

    if (isNoteColumn (column))
    {
        // Note columns start at id 2, so column 2 reads cell 0.
        const auto text = rowValues.cells[(size_t) (column - PatternRow::firstNoteColumn)].getText();
        g.setColour (noteTextColour (text, textColour, disabled));
        g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
        return;
    }

    auto& lf = getLookAndFeel();
    // The repeat view setting decides whether the offset column shows the repeat count instead.
    const auto cell = describeValueCell (rowValues, column, width, settings->repeatView, disabled, lf);

    if (! cell.drawn)
        return;

    lf.drawGridCellBox (g, cell.barLength, width, height, row, isCursorCell (column, row), inSelection,
                        cell.rowHoldsNote, cell.colour, lf.gridBg, cell.text, values.steps, cell.mark);
}
