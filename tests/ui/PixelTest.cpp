#include "UiTestSupport.h"

// Drawings rendered into images in both themes and checked at pixels away from text and
// anti-aliased edges, against colours worked out from the theme's values.

namespace
{
    class Pixels : public testing::TestWithParam<const char*>
    {
    protected:
        ThemedSettings settings { GetParam() };
        LookAndFeel1& lf = settings.lookAndFeel;
        const juce::Colour background { 0xFF203040 };

        /** The colour of a linear gradient from a to b at the fraction t of its way. */
        static juce::Colour along (juce::Colour a, juce::Colour b, float t)
        {
            return a.interpolatedWith (b, t);
        }
    };

    INSTANTIATE_TEST_SUITE_P (Themes, Pixels, testing::Values ("Light", "Dark"),
                              [] (const auto& testCase) { return std::string (testCase.param); });
}

//==============================================================================
TEST_P (Pixels, aButtonBodyIsTheVerticalGradientAndDarkerWhenDisabled)
{
    juce::TextButton button ("{H}");
    button.setSize (120, 40);
    const auto paint = [&] (juce::Graphics& g) { lf.drawButtonShape (g, button, false, false, true); };

    // Inside the inner body, left of the pictogram: t = 20.5 / 40 down the vertical gradient.
    const auto t = 20.5f / 40.0f;
    const auto enabled = renderImage (120, 40, background, paint);
    EXPECT_TRUE (colourNear (enabled.getPixelAt (10, 20), along (lf.buttonBg1, lf.buttonBg2, t)));
    EXPECT_EQ (enabled.getPixelAt (0, 0), background);

    button.setEnabled (false);
    const auto disabled = renderImage (120, 40, background, paint);
    const auto k = 1.0f / 1.2f;
    EXPECT_TRUE (colourNear (disabled.getPixelAt (10, 20),
                             along (darken (lf.buttonBg1, k), darken (lf.buttonBg2, k), t)));
}

TEST_P (Pixels, plusAndMinusAreDrawnAsTheirPictogramsInTheButtonTextColour)
{
    struct Case
    {
        const char* text;
        bool inkAboveCentre;
    };

    for (const auto& c : { Case { "+", true }, Case { "-", false }, Case { "{U}", true }, Case { "{H}", false } })
    {
        juce::TextButton button (c.text);
        button.setSize (120, 40);
        const auto image = renderImage (120, 40, background, [&] (juce::Graphics& g) { lf.drawButtonShape (g, button, false, false, true); });
        const auto body = along (lf.buttonBg1, lf.buttonBg2, 20.5f / 40.0f);
        const auto ink = blend (lf.buttonText, body, 0.8f);

        // The pictogram is centred at (60, 20), 0.6 of the button high.
        EXPECT_TRUE (colourNear (image.getPixelAt (60, 20), ink)) << c.text;
        EXPECT_TRUE (colourNear (image.getPixelAt (60, 14), c.inkAboveCentre ? ink : along (lf.buttonBg1, lf.buttonBg2, 14.5f / 40.0f)))
            << c.text;
    }
}

//==============================================================================
TEST_P (Pixels, anLedShowsItsStateAsHalfSizeLampNearTheLeftOfItsSquare)
{
    for (const bool on : { true, false })
    {
        const auto image = renderImage (30, 30, background, [&] (juce::Graphics& g) { lf.drawLed (g, on, 20); });
        const auto c = on ? lf.ledActive : lf.ledInactive;

        // The lamp's body runs from (2, 2) to (8, 8) of a 20 x 20 square drawn 5 pixels down, its
        // gradient from the lightened colour at the corner to the colour at (10, 10).
        EXPECT_TRUE (colourNear (image.getPixelAt (5, 10), along (lighten (c, 10.0f / 17.0f), c, 0.55f))) << on;
        EXPECT_EQ (image.getPixelAt (5, 3), background) << on;
        EXPECT_EQ (image.getPixelAt (15, 10), background) << on;
        EXPECT_EQ (image.getPixelAt (5, 17), background) << on;
    }
}

//==============================================================================
namespace
{
    struct CellCase
    {
        const char* name;
        int barLength;
        int row;
        bool cursor, selected, hasNote;
        float mark;
        /** Bar colour at x = 10 and at x = 25, and the outline's, from the bar colour c and the
            grid background; see gridCellCases. */
        std::function<juce::Colour (juce::Colour c, juce::Colour bg)> barNear, barFar, outline;
    };

    juce::Colour shown (juce::Colour c, juce::Colour bg, float opacity)    { return blend (c, bg, opacity); }

    const CellCase gridCellCases[] = {
        { "plain", 30, 0, false, false, true, 0.0f,
          [] (auto c, auto bg) { return shown (c, bg, 0.9f); }, [] (auto c, auto bg) { return shown (c, bg, 0.9f); },
          [] (auto c, auto bg) { return shown (c, bg, 0.9f); } },
        { "selected", 30, 0, false, true, true, 0.0f,
          [] (auto c, auto) { return lighten (c, 5.0f / 7.0f); }, [] (auto c, auto) { return lighten (c, 5.0f / 7.0f); },
          [] (auto c, auto) { return lighten (c, 5.0f / 7.0f); } },
        { "rowWithoutNote", 30, 0, false, false, false, 0.0f,
          [] (auto c, auto bg) { return shown (c, bg, 0.5f); }, [] (auto c, auto bg) { return shown (c, bg, 0.5f); },
          [] (auto c, auto bg) { return shown (c, bg, 0.5f); } },
        { "rowBeyondTheSteps", 30, 16, false, false, true, 0.0f,
          [] (auto c, auto bg) { return shown (c, bg, 0.2f); }, [] (auto c, auto bg) { return shown (c, bg, 0.2f); },
          [] (auto c, auto bg) { return shown (c, bg, 0.2f); } },
        { "cursor", 30, 0, true, false, true, 0.0f,
          [] (auto c, auto bg) { return shown (c, bg, 0.9f); }, [] (auto c, auto bg) { return shown (c, bg, 0.9f); },
          [] (auto c, auto) { return lighten (c, 0.5f); } },
        { "halfMark", 30, 0, false, false, true, 0.5f,
          [] (auto c, auto) { return lighten (c, 5.0f / 7.0f); }, [] (auto c, auto bg) { return shown (c, bg, 0.9f); },
          [] (auto c, auto bg) { return shown (c, bg, 0.9f); } },
        { "barEndsBeforeX25", 20, 0, false, false, true, 0.0f,
          [] (auto c, auto bg) { return shown (c, bg, 0.9f); }, [] (auto, auto bg) { return bg; },
          [] (auto c, auto bg) { return shown (c, bg, 0.9f); } },
    };
}

TEST_P (Pixels, aGridCellDrawsItsBarOutlineSelectionCursorAndMark)
{
    // A 60 x 20 cell: a bar of 30 pixels is int (30 / 60 * 54) = 27 wide from x = 3, so it
    // covers x = 10 and x = 25; the half mark covers ceil (27 * 0.5) = 14 pixels, x = 3 to 16.
    for (const auto& c : gridCellCases)
    {
        const auto image = renderImage (60, 20, lf.gridBg, [&] (juce::Graphics& g)
        {
            lf.drawGridCellBox (g, c.barLength, 60, 20, c.row, c.cursor, c.selected, c.hasNote, lf.gridGate, lf.gridBg,
                                {}, 16, c.mark);
        });

        EXPECT_TRUE (colourNear (image.getPixelAt (10, 10), c.barNear (lf.gridGate, lf.gridBg))) << c.name;
        EXPECT_TRUE (colourNear (image.getPixelAt (25, 10), c.barFar (lf.gridGate, lf.gridBg))) << c.name;
        EXPECT_TRUE (colourNear (image.getPixelAt (1, 10), c.outline (lf.gridGate, lf.gridBg))) << c.name;
        EXPECT_EQ (image.getPixelAt (45, 10), lf.gridBg) << c.name;
        EXPECT_EQ (image.getPixelAt (10, 0), lf.gridBg) << c.name;
    }
}

TEST_P (Pixels, aBarLongerThanItsCellStopsInsideTheOutline)
{
    const auto image = renderImage (60, 20, lf.gridBg, [&] (juce::Graphics& g)
    {
        lf.drawGridCellBox (g, 400, 60, 20, 0, false, false, true, lf.gridVel, lf.gridBg, {}, 16, 0.0f);
    });

    EXPECT_TRUE (colourNear (image.getPixelAt (56, 10), shown (lf.gridVel, lf.gridBg, 0.9f)));
    EXPECT_EQ (image.getPixelAt (57, 10), lf.gridBg);
}

//==============================================================================
TEST_P (Pixels, aSunkenPanelIsAVerticalGradientInDesignUnitsWhenScaled)
{
    // Unscaled: the panel (10, 10, 100, 50); its gradient runs from y = 10 to y = 60.
    const auto plain = renderImage (130, 80, background, [&] (juce::Graphics& g) { lf.drawSunkenPanel (g, { 10, 10, 100, 50 }, false, 5.0f); });
    EXPECT_TRUE (colourNear (plain.getPixelAt (60, 12), along (lf.sunkenBg1, lf.sunkenBg2, 2.5f / 50.0f)));
    EXPECT_TRUE (colourNear (plain.getPixelAt (60, 57), along (lf.sunkenBg1, lf.sunkenBg2, 47.5f / 50.0f)));
    EXPECT_EQ (plain.getPixelAt (5, 35), background);
    EXPECT_EQ (plain.getPixelAt (115, 35), background);

    // Scaled on an editor twice the design size: (20, 20, 200, 100), gradient from y = 20 to 120.
    lf.editorWidth = 1460;
    lf.editorHeight = 1060;
    const auto scaled = renderImage (260, 160, background, [&] (juce::Graphics& g) { lf.drawSunkenPanel (g, { 10, 10, 100, 50 }, true, 5.0f); });
    EXPECT_TRUE (colourNear (scaled.getPixelAt (25, 70), along (lf.sunkenBg1, lf.sunkenBg2, 50.5f / 100.0f)));
    EXPECT_TRUE (colourNear (scaled.getPixelAt (215, 115), along (lf.sunkenBg1, lf.sunkenBg2, 95.5f / 100.0f)));
    EXPECT_EQ (scaled.getPixelAt (15, 70), background);
    EXPECT_EQ (scaled.getPixelAt (225, 70), background);
}

TEST_P (Pixels, theEditorBackgroundHasItsBandAlongTheDiagonalGradient)
{
    juce::Component editor;
    editor.setSize (730, 530);
    const auto image = renderImage (730, 530, background, [&] (juce::Graphics& g) { lf.drawEditorBackground (g, editor, lf.backgroundCache); });

    // The gradient runs from (0, 0) to (730, 132); the band colour bg2 lies at 0.4 of its way,
    // which the top row reaches at x = 301.
    EXPECT_TRUE (colourNear (image.getPixelAt (0, 0), lf.bg1));
    EXPECT_TRUE (colourNear (image.getPixelAt (301, 0), lf.bg2));
    EXPECT_TRUE (colourNear (image.getPixelAt (150, 0), lf.bg1));
    EXPECT_TRUE (colourNear (image.getPixelAt (700, 500), lf.bg1));
}
