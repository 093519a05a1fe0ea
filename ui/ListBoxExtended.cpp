/*
 * Turns a JUCE list box into a transparent choice list whose model must be a ListBoxSource.
 * Selection requests and wheel turns become 1-based positions taken from the source. Each position
 * is checked against the source's row count and applied as a single selected row. Resizing spreads
 * the rows over the whole height.
 */
#include "ui/ListBoxExtended.h"
#include "ui/ListBoxSource.h"

ListBoxExtended::ListBoxExtended()
    : juce::ListBox ({}, nullptr)
{
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));
    setWantsKeyboardFocus (false);
}

void ListBoxExtended::selectIndex (int position, bool notify)
{
    auto* source = getSource();

    // Positions are 1-based, so position 1 selects row 0 through the range {0, 1}. With nothing
    // selected, getSelectedIndex gives -1, so selectNext asks for 0 and selectPrevious for -2, and
    // both stop here.
    if (source == nullptr || position < 1 || position > source->getNumRows())
        return;

    juce::SparseSet<int> rows;
    rows.addRange ({ position - 1, position });
    setSelectedRows (rows, notify ? juce::sendNotification : juce::dontSendNotification);
}

void ListBoxExtended::selectItemById (int id)
{
    auto* source = getSource();

    if (source == nullptr)
        return;

    source->selectItemById (id);
    // The source is set first, then its position is mirrored into the list without notification,
    // so a restored value does not echo back to listeners.
    selectIndex (source->getSelectedIndex(), false);
}

void ListBoxExtended::selectPrevious()
{
    if (const auto* source = getSource())
        selectIndex (source->getSelectedIndex() - 1, true);
}

void ListBoxExtended::selectNext()
{
    if (const auto* source = getSource())
        selectIndex (source->getSelectedIndex() + 1, true);
}

void ListBoxExtended::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY < 0.0f)
        selectNext();
    else
        selectPrevious();
}

void ListBoxExtended::resized()
{
    if (auto* source = getSource(); source != nullptr && source->getNumRows() > 0)
        setRowHeight ((int) ((float) getHeight() / (float) source->getNumRows()));

    juce::ListBox::resized();
}

void ListBoxExtended::paint (juce::Graphics&)
{
}

ListBoxSource* ListBoxExtended::getSource() const
{
    return dynamic_cast<ListBoxSource*> (getModel());
}
