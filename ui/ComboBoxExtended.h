#pragma once

#include "ui/ComboBoxListWindow.h"

/** A combo box whose listeners hear of an item picked from its list as soon as the list
    answers. The framework's box tells them on a later turn of the message loop, so a timer
    that sets the box from the model in between (the editor's refresh does, while the text
    shown is not the current pattern's) turned the pick back before anyone heard of it.

    Its list is a ComboBoxListWindow, which looks and works as the framework's list does but
    stays quick with thousands of items. */
class ComboBoxExtended : public juce::ComboBox
{
public:
    ComboBoxExtended() = default;
    ~ComboBoxExtended() override;

    void showPopup() override;

private:
    juce::Component::SafePointer<ComboBoxListWindow> list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxExtended)
};
