/*
 * Checks how the look-and-feel scales with the editor size and how it caches drawn images. A
 * parameterised table of editor heights checks the menu font and tab widths, and a single case
 * checks the float scale factors. Cache tests build keys from theme and size, fill slots only for
 * new keys, and compare the images held in each slot across repaints, a theme change and a resize.
 * The last test renders each drawing at zero size and checks the background is left untouched.
 */
#include "UiTestSupport.h"

namespace
{
    struct ScaleCase
    {
        int editorHeight;
        float popupMenuFontHeight;
        int tabWidth;
    };

    // The menu font is int (height / 530 * 16) pixels, at most 26; a font cannot be smaller than
    // the framework's minimum of 0.1. Tabs are height / 530 * 80 wide, rounded.
    const ScaleCase scaleCases[] = {
        { 0, 0.1f, 0 },
        { 265, 8.0f, 40 },
        { 530, 16.0f, 80 },
        { 800, 24.0f, 121 },
        { 1060, 26.0f, 160 },
    };

    class EditorHeight : public testing::TestWithParam<ScaleCase> {};
}

TEST_P (EditorHeight, scalesTheMenuFontAndTheTabs)
{
    // Width stays 730; only the height is varied.
    ThemedSettings settings ("Dark", 730, GetParam().editorHeight);
    auto& lf = settings.lookAndFeel;
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    juce::TabBarButton tab ("PATTERN", bar);

    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), GetParam().popupMenuFontHeight);
    EXPECT_FALSE (lf.getPopupMenuFont().isBold());
    EXPECT_EQ (lf.getTabButtonBestWidth (tab, 20), GetParam().tabWidth);
}

INSTANTIATE_TEST_SUITE_P (Table, EditorHeight, testing::ValuesIn (scaleCases),
                          [] (const auto& testCase) { return "height" + std::to_string (testCase.param.editorHeight); });

TEST (Scale, factorsFollowTheEditorSizeInFloat)
{
    ThemedSettings settings ("Dark", 365, 795);
    // 365 / 730 and 795 / 530 must give 0.5 and 1.5 exactly, which integer division would turn
    // into 0 and 1.
    EXPECT_FLOAT_EQ (settings.lookAndFeel.getWidthScale(), 0.5f);
    EXPECT_FLOAT_EQ (settings.lookAndFeel.getHeightScale(), 1.5f);
}

//==============================================================================
TEST (Cache, keysNameTheThemeAndTheEditorSize)
{
    BaseAppSettings settings;
    auto& lf = settings.lookAndFeel;
    // Default settings give theme "Default" and a size of 0 x 0.
    EXPECT_EQ (lf.makeCacheKey(), "Default-0x0");

    settings.setTheme ("light");
    lf.editorWidth = 1095;
    lf.editorHeight = 795;
    EXPECT_EQ (lf.makeCacheKey(), "light-1095x795");

    const auto image = juce::Image (juce::Image::ARGB, 30, 30, true);
    juce::Graphics g (image);
    lf.drawLed (g, true, 20);
    lf.drawLed (g, false, 20);
    // Both LED slots carry the same key, a "led-" prefix on the cache key, while holding separate
    // images.
    EXPECT_EQ (lf.ledOnCache.key, "led-light-1095x795");
    EXPECT_EQ (lf.ledOffCache.key, "led-light-1095x795");
}

TEST (Cache, aSlotTakesAnImageOnlyForANewKey)
{
    BaseAppSettings settings;
    auto& lf = settings.lookAndFeel;
    LookAndFeel1::CacheSlot slot;
    const juce::Image first (juce::Image::ARGB, 2, 2, true), second (juce::Image::ARGB, 3, 3, true);

    // A second image under the same key is ignored; only key "b" replaces the image and the key.
    lf.swapCachedImage (slot, first, "a");
    lf.swapCachedImage (slot, second, "a");
    EXPECT_EQ (slot.image, first);

    lf.swapCachedImage (slot, second, "b");
    EXPECT_EQ (slot.image, second);
    EXPECT_EQ (slot.key, "b");
}

namespace
{
    /** Paints every cached drawing once, the way the editor and its list boxes do. */
    void paintCachedDrawings (LookAndFeel1& lf, const juce::Component& editor)
    {
        // jmax keeps the target at least 1 x 1 so a zero-sized editor still gets a drawable image.
        juce::Image target (juce::Image::ARGB, juce::jmax (1, editor.getWidth()), juce::jmax (1, editor.getHeight()), true);
        juce::Graphics g (target);
        lf.drawEditorBackground (g, editor, lf.backgroundCache);
        lf.drawLogo (g, lf.logoCache, false);
        lf.drawLed (g, true, 20);
        lf.drawLed (g, false, 20);
    }

    std::vector<juce::Image> cachedImages (const LookAndFeel1& lf)
    {
        // Fixed order: background, logo, LED on, LED off; the loops below compare by this index.
        return { lf.backgroundCache.image, lf.logoCache.image, lf.ledOnCache.image, lf.ledOffCache.image };
    }
}

TEST (Cache, theSameKeyKeepsTheImagesAndAThemeChangeOrResizeRendersThemAgain)
{
    ThemedSettings settings ("Dark");
    auto& lf = settings.lookAndFeel;
    juce::Component editor;
    editor.setSize (730, 530);

    paintCachedDrawings (lf, editor);
    const auto dark = cachedImages (lf);

    for (const auto& image : dark)
        EXPECT_TRUE (image.isValid());

    paintCachedDrawings (lf, editor);
    // juce::Image equality compares the shared pixel data, so equal means the second paint reused
    // each cached image rather than rendering anew.
    EXPECT_EQ (cachedImages (lf), dark);

    settings.setTheme ("Light");
    paintCachedDrawings (lf, editor);
    const auto light = cachedImages (lf);

    for (size_t i = 0; i < light.size(); ++i)
        EXPECT_NE (light[i], dark[i]) << i;

    // A changed corner pixel shows the background was really redrawn in the new theme, not only
    // replaced.
    EXPECT_NE (lf.backgroundCache.image.getPixelAt (0, 0), dark[0].getPixelAt (0, 0));

    editor.setSize (1095, 795);
    // Both the editor and the look-and-feel get the new size, since the cache key is built from
    // the look-and-feel's fields.
    lf.editorWidth = 1095;
    lf.editorHeight = 795;
    paintCachedDrawings (lf, editor);

    for (size_t i = 0; i < light.size(); ++i)
        EXPECT_NE (cachedImages (lf)[i], light[i]) << i;

    EXPECT_EQ (lf.backgroundCache.image.getBounds(), editor.getLocalBounds());
    EXPECT_EQ (lf.logoCache.image.getBounds(), juce::Rectangle<int> (0, 0, 420, 225));
}

TEST (Cache, beforeTheFirstResizeNothingIsCachedOrDrawn)
{
    BaseAppSettings settings;
    auto& lf = settings.lookAndFeel;
    juce::Component editor;

    paintCachedDrawings (lf, editor);

    // Only background and logo are checked; with a 0 x 0 size they keep an invalid image and an
    // empty key.
    for (const auto* slot : { &lf.backgroundCache, &lf.logoCache })
    {
        EXPECT_FALSE (slot->image.isValid());
        EXPECT_TRUE (slot->key.isEmpty());
    }
}

//==============================================================================
namespace
{
    // Stops at the first differing pixel; an image with no pixels counts as all matching.
    bool allPixels (const juce::Image& image, juce::Colour colour)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) != colour)
                    return false;

        return true;
    }
}

TEST (Scale, drawingsOfNoSizeDrawNothing)
{
    // A 0 x 0 editor gives scale factors of zero for every drawing below.
    ThemedSettings settings ("Dark", 0, 0);
    auto& lf = settings.lookAndFeel;
    const juce::Colour background (0xFF123456);
    juce::TextButton button ("{X} SETTINGS");
    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::NoTextBox);
    bar.setRange (0.0, 127.0, 1.0);
    bar.setValue (64.0);

    const std::pair<const char*, std::function<void (juce::Graphics&)>> drawings[] = {
        { "led", [&] (juce::Graphics& g) { lf.drawLed (g, true, 0); } },
        { "gridCellOfWidthZero", [&] (juce::Graphics& g) { lf.drawGridCellBox (g, 10, 0, 20, 0, true, true, true, lf.gridGate, lf.gridBg, "50", 16, 0.5f); } },
        { "gridCellOfHeightZero", [&] (juce::Graphics& g) { lf.drawGridCellBox (g, 10, 40, 0, 0, true, true, true, lf.gridGate, lf.gridBg, "50", 16, 0.5f); } },
        { "barSliderOfWidthZero", [&] (juce::Graphics& g) { lf.drawLinearSlider (g, 0, 0, 0, 20, 0.0f, 0.0f, 0.0f, juce::Slider::LinearBar, bar); } },
        { "scaledSunkenPanel", [&] (juce::Graphics& g) { lf.drawSunkenPanel (g, { 10, 10, 100, 50 }, true, 5.0f); } },
        { "buttonOfNoSize", [&] (juce::Graphics& g) { lf.drawButtonShape (g, button, false, false, true); } },
        { "logo", [&] (juce::Graphics& g) { lf.drawLogo (g, lf.logoCache, false); } },
    };

    // Each drawing must leave every pixel of the 40 x 40 background unchanged.
    for (const auto& [name, draw] : drawings)
        EXPECT_TRUE (allPixels (renderImage (40, 40, background, draw), background)) << name;
}
