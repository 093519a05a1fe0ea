#pragma once

#include <juce_graphics/juce_graphics.h>
#include <cstring>

/** Two valid images of one size with every pixel the same. A row whose stored bytes match holds
    the same colours; only a row whose bytes differ is compared colour by colour, since images of
    different formats store one colour differently. Each image is read through one BitmapData:
    Image::getPixelAt makes one for every pixel, which under the sanitizers made the comparisons
    most of the UI tests' time. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    const auto sameFormat = a.getFormat() == b.getFormat();
    const auto rowBytes = (size_t) (first.width * first.pixelStride);

    for (int y = 0; y < first.height; ++y)
    {
        if (sameFormat && std::memcmp (first.getLinePointer (y), second.getLinePointer (y), rowBytes) == 0)
            continue;

        for (int x = 0; x < first.width; ++x)
            if (first.getPixelColour (x, y) != second.getPixelColour (x, y))
                return false;
    }

    return true;
}
