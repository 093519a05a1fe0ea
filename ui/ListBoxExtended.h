#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ListBoxSource;

/** A transparent choice list whose rows fill its height exactly, chosen by a click or the mouse
    wheel; a ListBoxSource is its model. It never takes the keyboard focus.
    Message thread only. */
class ListBoxExtended : public juce::ListBox
{
public:
    ListBoxExtended();

    /** Selects exactly the row at the 1-based position and, with notify, tells the source; a
        position outside the items changes nothing. The list does not scroll. */
    void selectIndex (int position, bool notify);
    /** Puts a model value back into the list: the first item with the id becomes selected,
        without telling any listener. An id that no item has keeps the current choice. */
    void selectItemById (int id);
    /** The item before or after the selected one, with notification; nothing at either end or
        when nothing is selected. */
    void selectPrevious();
    void selectNext();

    /** Wheel down (a negative vertical delta) picks the next item; anything else, a purely
        horizontal movement included, the previous one. */
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    /** The rows share the height equally, truncated to whole pixels. */
    void resized() override;
    /** Nothing: the rows paint themselves on a transparent list. */
    void paint (juce::Graphics& g) override;

private:
    ListBoxSource* getSource() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListBoxExtended)
};
