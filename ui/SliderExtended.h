#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider on which the value -1 reads "OFF", both ways, and whose text box ignores text
    that is not a number. */
class SliderExtended : public juce::Slider
{
public:
    SliderExtended() = default;

    /** -1 for exactly "OFF"; the current value for text that does not start with a number
        (after blanks and plus signs); otherwise the slider's own conversion. */
    double getValueFromText (const juce::String& text) override;
    /** "OFF" for exactly -1; otherwise the slider's own conversion. */
    juce::String getTextFromValue (double value) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderExtended)
};
