#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider on which the value -1 reads "OFF", both ways. */
class SliderExtended : public juce::Slider
{
public:
    SliderExtended() = default;

    /** -1 for exactly "OFF"; otherwise the slider's own conversion. */
    double getValueFromText (const juce::String& text) override;
    /** "OFF" for exactly -1; otherwise the slider's own conversion. */
    juce::String getTextFromValue (double value) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderExtended)
};
