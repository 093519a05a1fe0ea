#include "core/util/XmlOutput.h"

const char* XmlOutput::namedReference (juce::uint32 character) noexcept
{
    switch (character)
    {
        case '&':   return "&amp;";
        case '"':   return "&quot;";
        case '>':   return "&gt;";
        case '<':   return "&lt;";
        default:    return nullptr;
    }
}

juce::String XmlOutput::realNumberText (double value)
{
    // The framework's attributes and its var write real numbers the same compact way.
    return juce::var (value).toString();
}
