#include "ui/SliderExtended.h"

namespace
{
    const juce::String offText { "OFF" };
    constexpr double offValue = -1.0;
}

double SliderExtended::getValueFromText (const juce::String& text)
{
    if (text == offText)
        return offValue;

    // The framework reads the number at the start of the text, and 0 when there is none: a
    // slip of the keyboard would set the value to 0.
    const auto number = text.trimCharactersAtStart ("+ \t\r\n").initialSectionContainingOnly ("0123456789.,-");

    if (! number.containsAnyOf ("0123456789"))
        return getValue();

    return juce::Slider::getValueFromText (text);
}

juce::String SliderExtended::getTextFromValue (double value)
{
    return value == offValue ? offText : juce::Slider::getTextFromValue (value);
}
