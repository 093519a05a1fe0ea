/*
 * Checks the colour helpers against fixed tables: lighten and darken shade a packed ARGB colour by
 * a factor and leave alpha as it is, and parseThemeColour reads hexadecimal digits out of text.
 * Each table row runs as its own parameterised test, named after the row.
 */
#include "ui/ColourMaths.h"
#include <gtest/gtest.h>

namespace
{
    struct ShadeCase
    {
        const char* name;
        // The function under test, lighten or darken, so that one table serves both.
        juce::Colour (*shade) (juce::Colour, float);
        juce::uint32 colour;
        float k;
        // Lighten rows expect each channel c to become c + (255 − c) × (1 − k), truncated; for
        // example 0x10 at k = 0.5 gives 135.5 and so 0x87. Darken rows expect c × k, truncated;
        // for example 0xDD ÷ 1.2 gives 184.17 and so 0xB8.
        juce::uint32 expected;
    };

    // The factors are the look-and-feel's own: 10/17 and 5/9 for the LED, 5/7 for a selected
    // grid cell, 1/1.1 for hover text, 1/1.2 for a disabled button. Every channel is truncated.
    const ShadeCase shadeCases[] = {
        { "lightenHalfTruncates", lighten, 0x80102030, 0.5f, 0x80878F97 },
        { "lightenLedBodyFactor", lighten, 0xFF002FFF, 10.0f / 17.0f, 0xFF6984FF },
        { "lightenSelectionFactor", lighten, 0xFFFF2F1B, 5.0f / 7.0f, 0xFFFF6A5C },
        { "lightenKeepsZeroAlpha", lighten, 0x00FF8001, 0.5f, 0x00FFBF80 },
        { "lightenByOneIsIdentity", lighten, 0x12345678, 1.0f, 0x12345678 },
        { "darkenHoverFactor", darken, 0xFF3CCFFB, 1.0f / 1.1f, 0xFF36BCE4 },
        { "darkenDisabledFactor", darken, 0xFFDDDDDD, 1.0f / 1.2f, 0xFFB8B8B8 },
        { "darkenHalfTruncatesAndKeepsAlpha", darken, 0x7FFF8001, 0.5f, 0x7F7F4000 },
        { "darkenByOneIsIdentity", darken, 0x12345678, 1.0f, 0x12345678 },
    };

    class ColourShade : public testing::TestWithParam<ShadeCase> {};
}

TEST_P (ColourShade, matchesTheChannelArithmetic)
{
    const auto& c = GetParam();
    // The message repeats the call so that a failure also prints the result in hexadecimal.
    EXPECT_EQ (c.shade (juce::Colour (c.colour), c.k).getARGB(), c.expected)
        << std::hex << "got " << c.shade (juce::Colour (c.colour), c.k).getARGB();
}

// The lambda uses each row's name as the test's suffix, so names must be unique and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P (Table, ColourShade, testing::ValuesIn (shadeCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
namespace
{
    struct ColourTextCase
    {
        const char* name;
        const char* text;
        juce::uint32 expected;
    };

    // The rows expect non-hex characters to be skipped and only the last eight digits to count, so
    // ten Fs give 0xFFFFFFFF. Fewer digits fill from the low end, and text with no digits gives
    // zero.
    const ColourTextCase colourTextCases[] = {
        { "withHash", "#FF2F3132", 0xFF2F3132 },
        { "withoutHash", "FF6A6A6A", 0xFF6A6A6A },
        { "mixedCase", "#ffffBB00", 0xFFFFBB00 },
        { "empty", "", 0x00000000 },
        { "nineDigitsKeepTheLastEight", "123456789", 0x23456789 },
        { "strayLettersAreSkipped", "#FFzz2F-31 32", 0xFF2F3132 },
        { "sevenDigits", "#FF2F313", 0x0FF2F313 },
        { "highBitsDoNotOverflow", "FFFFFFFFFF", 0xFFFFFFFF },
        { "noDigitsAtAll", "#xyz", 0x00000000 },
    };

    class ThemeColourText : public testing::TestWithParam<ColourTextCase> {};
}

TEST_P (ThemeColourText, readsTheHexadecimalDigits)
{
    EXPECT_EQ (parseThemeColour (GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (Table, ThemeColourText, testing::ValuesIn (colourTextCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
