#include "ui/PatternTable.h"
#include "core/model/Pattern.h"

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
