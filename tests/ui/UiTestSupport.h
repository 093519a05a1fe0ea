#pragma once

#include "core/plugin/BaseAppSettings.h"
#include "ui/LookAndFeel1.h"
#include "ui/ColourMaths.h"
#include <gtest/gtest.h>
#include <functional>

/** An image of the given size, first filled with background, then painted by paint. */
inline juce::Image renderImage (int width, int height, juce::Colour background,
                                const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    paint (g);
    return image;
}

/** over drawn with the given opacity onto an opaque under. */
inline juce::Colour blend (juce::Colour over, juce::Colour under, float opacity)
{
    return under.overlaidWith (over.withMultipliedAlpha (opacity));
}

/** Each channel, alpha included, within tolerance of the expected one. */
inline testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "#" << actual.toDisplayString (true) << " is not within " << tolerance
                                       << " of #" << expected.toDisplayString (true);
}

/** A model root's look-and-feel half with a theme loaded and the editor at the given size. */
struct ThemedSettings : BaseAppSettings
{
    explicit ThemedSettings (const juce::String& theme, int width = 730, int height = 530)
    {
        setTheme (theme);
        lookAndFeel.editorWidth = width;
        lookAndFeel.editorHeight = height;
    }
};
