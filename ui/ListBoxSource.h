#pragma once

#include "ui/ListBoxListener.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The model of a choice list: short texts with caller-chosen ids (they need not be contiguous,
    and a duplicate id answers as its first item), one selected item marked by a lit LED, and the
    listeners told of every selection change.

    Positions count items from 1; the rows of the list component count from 0.
    Message thread only. */
class ListBoxSource : public juce::ListBoxModel,
                      public ListBoxListener
{
public:
    struct Item
    {
        int id = 0;
        juce::String text;
    };

    /** Becomes the list's model. */
    explicit ListBoxSource (ListBoxExtended& list);
    /** Leaves the list without a model when it is still there. */
    ~ListBoxSource() override;

    /** Appends an item and brings the list's rows up to date. */
    void addItem (int id, const juce::String& text);
    /** Appends the listener unless it is null or already registered. */
    void addListener (ListBoxListener* listener);
    /** A listener removed while the listeners are being told is not told afterwards. */
    void removeListener (ListBoxListener* listener);

    int getNumRows() override;
    /** The item's LED, lit when selected, and its text in the display font. */
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    /** The item in that row becomes the selected one (none for -1 or a row beyond the items),
        then every listener is told, in the order they were added. */
    void selectedRowsChanged (int lastRowSelected) override;

    /** The selected item's id, 0 when nothing is selected. */
    int getSelectedId() const;
    /** The position of the first item with the selected item's id, -1 when nothing is selected. */
    int getSelectedIndex() const;
    /** The first item with the id becomes the selected one, silently and without touching the
        list; an id that no item has changes nothing. */
    void selectItemById (int id);

private:
    const Item* findFirstItem (int id) const;

    juce::Array<ListBoxListener*> listeners;
    juce::OwnedArray<Item> items;
    juce::Component::SafePointer<ListBoxExtended> list;
    const Item* selected = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListBoxSource)
};
