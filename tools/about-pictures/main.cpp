#include <juce_gui_basics/juce_gui_basics.h>
#include <cstdio>
#include <optional>

// Draws the two pictures of the About box with the plug-in's own fonts: the maker's mark and the
// product's emblem, 300 x 280 pixels each, as PNG files. Both are drawn here from shapes and text,
// so the plug-in carries no picture made elsewhere.
//
// Usage: zelk-about-pictures <fonts folder> <output folder>

namespace
{
    constexpr int pictureWidth = 300;
    constexpr int pictureHeight = 280;

    std::optional<juce::Font> loadFont (const juce::File& file)
    {
        juce::MemoryBlock data;

        if (! file.loadFileAsData (data))
            return std::nullopt;

        if (auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize()))
            return juce::Font (typeface);

        return std::nullopt;
    }

    /** A rounded tile with its own colours, so the picture reads on the Light and the Dark panel. */
    void drawTile (juce::Graphics& g, juce::Colour top, juce::Colour bottom)
    {
        const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) pictureWidth, (float) pictureHeight).reduced (6.0f);
        g.setGradientFill (juce::ColourGradient (top, area.getTopLeft(), bottom, area.getBottomLeft(), false));
        g.fillRoundedRectangle (area, 22.0f);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawRoundedRectangle (area.reduced (1.5f), 21.0f, 3.0f);
    }

    void drawSpacedText (juce::Graphics& g, const juce::String& text, juce::Font font, float spacing,
                         juce::Rectangle<float> area)
    {
        g.setFont (font.withExtraKerningFactor (spacing));
        g.drawText (text, area, juce::Justification::centred, false);
    }

    /** The maker's mark: a ring around a sound wave, the name below it. */
    juce::Image drawMakerMark (const juce::Font& bold, const juce::Font& plain)
    {
        juce::Image image (juce::Image::ARGB, pictureWidth, pictureHeight, true);
        juce::Graphics g (image);
        drawTile (g, juce::Colour (0xFF23486E), juce::Colour (0xFF10233A));

        const juce::Point<float> centre (150.0f, 96.0f);
        const auto radius = 54.0f;
        g.setColour (juce::Colour (0xFFF2B544));
        g.drawEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre), 7.0f);

        juce::Path wave;

        for (int i = 0; i <= 80; ++i)
        {
            const auto t = (float) i / 80.0f;
            const auto x = centre.x - 38.0f + 76.0f * t;
            const auto envelope = std::sin (juce::MathConstants<float>::pi * t);
            const auto y = centre.y - 26.0f * envelope * std::sin (juce::MathConstants<float>::twoPi * 2.0f * t);

            if (i == 0)
                wave.startNewSubPath (x, y);
            else
                wave.lineTo (x, y);
        }

        g.setColour (juce::Colours::white);
        g.strokePath (wave, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        drawSpacedText (g, "VUNK", bold.withHeight (62.0f), 0.12f, { 0.0f, 160.0f, (float) pictureWidth, 64.0f });
        g.setColour (juce::Colour (0xFFF2B544));
        drawSpacedText (g, "AUDIO", plain.withHeight (24.0f), 0.5f, { 0.0f, 222.0f, (float) pictureWidth, 28.0f });
        return image;
    }

    /** The product's emblem: the steps of an arpeggio as a piano roll, the name below it. */
    juce::Image drawProductEmblem (const juce::Font& bold, const juce::Font& plain)
    {
        juce::Image image (juce::Image::ARGB, pictureWidth, pictureHeight, true);
        juce::Graphics g (image);
        drawTile (g, juce::Colour (0xFF2A2A33), juce::Colour (0xFF111116));

        // Up and down a chord: the pitch of each of the eight steps, 0 the lowest.
        const int pitches[] = { 0, 2, 4, 6, 4, 2, 3, 5 };
        const juce::Colour colours[] = { juce::Colour (0xFF3FC1C9), juce::Colour (0xFF7ED957), juce::Colour (0xFFF2B544),
                                         juce::Colour (0xFFEF6F6C) };
        const auto left = 46.0f, bottom = 152.0f, stepWidth = 26.0f, rowHeight = 15.0f;

        g.setColour (juce::Colours::white.withAlpha (0.08f));

        for (int row = 0; row <= 7; ++row)
            g.fillRect (left - 6.0f, bottom - rowHeight * (float) row - 1.0f, stepWidth * 8.0f + 8.0f, 1.0f);

        for (int step = 0; step < 8; ++step)
        {
            const auto pitch = pitches[step];
            const juce::Rectangle<float> note (left + stepWidth * (float) step, bottom - rowHeight * (float) (pitch + 1),
                                               stepWidth - 4.0f, rowHeight - 3.0f);
            g.setColour (colours[(size_t) (pitch / 2) % 4]);
            g.fillRoundedRectangle (note, 3.0f);
        }

        g.setColour (juce::Colours::white);
        drawSpacedText (g, "ZELK", bold.withHeight (62.0f), 0.12f, { 0.0f, 160.0f, (float) pictureWidth, 64.0f });
        g.setColour (juce::Colour (0xFF3FC1C9));
        drawSpacedText (g, "STEP ARPEGGIATOR", plain.withHeight (20.0f), 0.3f, { 0.0f, 224.0f, (float) pictureWidth, 26.0f });
        return image;
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: zelk-about-pictures <fonts folder> <output folder>\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File fonts (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const auto bold = loadFont (fonts.getChildFile ("RobotoCondensed-Bold.ttf"));
    const auto plain = loadFont (fonts.getChildFile ("Play-Regular.ttf"));

    if (! bold.has_value() || ! plain.has_value() || ! output.createDirectory())
    {
        std::fprintf (stderr, "cannot read the fonts in %s or write into %s\n", argv[1], argv[2]);
        return 1;
    }

    const auto written = writePng (drawMakerMark (*bold, *plain), output.getChildFile ("AboutMaker.png"))
                         && writePng (drawProductEmblem (*bold, *plain), output.getChildFile ("AboutProduct.png"));
    return written ? 0 : 1;
}
