#include "ui/SliderExtended.h"

namespace
{
    const juce::String offText { "OFF" };
    constexpr double offValue = -1.0;
}

double SliderExtended::getValueFromText (const juce::String& text)
{
    return text == offText ? offValue : juce::Slider::getValueFromText (text);
}

juce::String SliderExtended::getTextFromValue (double value)
{
    return value == offValue ? offText : juce::Slider::getTextFromValue (value);
}
