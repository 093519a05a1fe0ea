#include "ui/ListBoxSource.h"
#include "ui/ListBoxExtended.h"
#include "ui/LookAndFeel1.h"
#include <cmath>

ListBoxSource::ListBoxSource (ListBoxExtended& listComponent)
    : list (&listComponent)
{
    listComponent.setModel (this);
}

ListBoxSource::~ListBoxSource()
{
    // The list outlives its source in the editor's reverse member order; a list left pointing at a
    // deleted model would read it on its next repaint.
    if (list != nullptr && list->getModel() == this)
        list->setModel (nullptr);
}

void ListBoxSource::addItem (int id, const juce::String& text)
{
    items.add (new Item { id, text });

    // The list drops a selected row it does not know of yet.
    if (list != nullptr)
        list->updateContent();
}

void ListBoxSource::addListener (ListBoxListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void ListBoxSource::removeListener (ListBoxListener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

int ListBoxSource::getNumRows()
{
    return items.size();
}

void ListBoxSource::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (! juce::isPositiveAndBelow (row, items.size()) || list == nullptr)
        return;

    auto* lf = LookAndFeel1::forComponent (*list);

    if (lf == nullptr)
        return;

    const auto font = lf->displayFont.withHeight ((float) height * 0.6f).withExtraKerningFactor (0.05f);

    lf->drawLed (g, rowIsSelected, height);

    g.setColour (lf->findColour (juce::ListBox::textColourId));
    g.setFont (font);
    g.drawFittedText (items[row]->text, (int) (lf->getWidthScale() * 15.0f),
                      (int) std::ceil (((float) height - font.getHeight()) * 0.5f), width, (int) font.getHeight(),
                      juce::Justification::topLeft, 1, 0.1f);
}

void ListBoxSource::selectedRowsChanged (int lastRowSelected)
{
    selected = juce::isPositiveAndBelow (lastRowSelected, items.size()) ? items[lastRowSelected] : nullptr;

    // In the order of adding; a listener may remove another, or itself, while it is told.
    const auto toTell = listeners;

    for (auto* listener : toTell)
        if (listeners.contains (listener))
            listener->selectionChanged (list.getComponent(), this);
}

int ListBoxSource::getSelectedId() const
{
    return selected != nullptr ? selected->id : 0;
}

int ListBoxSource::getSelectedIndex() const
{
    if (selected == nullptr)
        return -1;

    return items.indexOf (findFirstItem (selected->id)) + 1;
}

void ListBoxSource::selectItemById (int id)
{
    if (const auto* item = findFirstItem (id))
        selected = item;
}

const ListBoxSource::Item* ListBoxSource::findFirstItem (int id) const
{
    for (const auto* item : items)
        if (item->id == id)
            return item;

    return nullptr;
}
