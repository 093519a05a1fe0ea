#pragma once

#include <juce_graphics/juce_graphics.h>

// Colour arithmetic of the look-and-feel on 8-bit channels: alpha is kept and every result is
// truncated toward zero, so a shade computed here matches the theme's design values exactly.

/** Moves red, green and blue toward white: each becomes 255 - (255 - channel) * k. */
inline juce::Colour lighten (juce::Colour colour, float k) noexcept
{
    const auto channel = [k] (juce::uint8 c) { return (juce::uint8) (255.0f - (255.0f - (float) c) * k); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()),
                         colour.getAlpha());
}

/** Moves red, green and blue toward black: each becomes channel * k. */
inline juce::Colour darken (juce::Colour colour, float k) noexcept
{
    const auto channel = [k] (juce::uint8 c) { return (juce::uint8) ((float) c * k); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()),
                         colour.getAlpha());
}

/** A theme document's colour text, AARRGGBB: every character that is not a hexadecimal digit
    is skipped and only the last eight digits count, so "#FF2F3132" and "FF2F3132" read alike
    and an empty text is transparent black. */
inline juce::uint32 parseThemeColour (const juce::String& text) noexcept
{
    juce::uint32 value = 0;

    for (auto c : text)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (c);

        if (digit >= 0)
            value = (value << 4) | (juce::uint32) digit;
    }

    return value;
}
