#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The text box of the value sliders: its in-place editor shows the text centred and
    selected, in the look-and-feel's label font. */
class CenteredEditableLabel : public juce::Label
{
public:
    CenteredEditableLabel() = default;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CenteredEditableLabel)
};
