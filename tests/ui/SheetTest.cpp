/*
 * Builds every sheet page in the Light and Dark themes, renders each at the design size and at one
 * and a half times it, and checks that the snapshot has the asked size and holds many colours.
 * sheetPages lists the pages, and renderSheetPage gives each render a fresh model root sized for
 * the editor. sheetCases crosses the pages with both themes, one test case each.
 */
#include "Sheet.h"
#include "WidgetSheet.h"
#include <gtest/gtest.h>

// The sheet of the widgets in both themes, for the pictures of the documentation. Every run
// renders it; with ZELK_SHEET_DIR set it also writes one PNG a page and theme there
// (scripts/render-sheet.sh).

std::vector<SheetPage> sheetPages()
{
    return {
        { "widgets", [] (BaseAppSettings& settings) { return std::make_unique<WidgetSheet> (settings.lookAndFeel); } },
    };
}

juce::Image renderSheetPage (const SheetPage& page, const juce::String& theme, int width, int height)
{
    // Each render gets a fresh model root, so no theme or size carries over from the last page.
    // The look-and-feel is sized before build runs, so the page lays itself out at the scale it is
    // shown at.
    BaseAppSettings settings;
    settings.setTheme (theme);
    settings.lookAndFeel.editorWidth = width;
    settings.lookAndFeel.editorHeight = height;

    auto component = page.build (settings);
    component->setSize (width, height);
    return component->createComponentSnapshot (component->getLocalBounds());
}

namespace
{
    struct SheetCase
    {
        SheetPage page;
        const char* theme;
    };

    std::vector<SheetCase> sheetCases()
    {
        std::vector<SheetCase> cases;

        for (const auto& page : sheetPages())
            for (const auto* theme : { "Light", "Dark" })
                cases.push_back ({ page, theme });

        return cases;
    }

    class Sheet : public testing::TestWithParam<SheetCase> {};

    /** How many different colours the image holds, up to limit. */
    int countColours (const juce::Image& image, int limit)
    {
        juce::SortedSet<juce::uint32> colours;

        // Samples every third pixel in each direction and stops once limit colours are found, so a
        // 730 x 530 image reads at most 244 x 177 pixels.
        for (int y = 0; y < image.getHeight() && colours.size() < limit; y += 3)
            for (int x = 0; x < image.getWidth() && colours.size() < limit; x += 3)
                colours.add (image.getPixelAt (x, y).getARGB());

        return colours.size();
    }
}

TEST_P (Sheet, rendersAtTheDesignSizeAndOneAndAHalfTimesIt)
{
    const auto& c = GetParam();
    const auto folder = juce::SystemStats::getEnvironmentVariable ("ZELK_SHEET_DIR", {});

    for (const auto& [width, height] : { std::pair<int, int> { 730, 530 }, { 1095, 795 } })
    {
        const auto image = renderSheetPage (c.page, c.theme, width, height);
        ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, width, height));
        EXPECT_GT (countColours (image, 50), 40) << "a page of widgets, not a plain fill";

        if (folder.isEmpty())
            continue;

        const auto file = juce::File (folder).getChildFile (juce::String (c.page.name) + "-" + c.theme + "-"
                                                            + juce::String (width) + "x" + juce::String (height) + ".png");
        file.getParentDirectory().createDirectory();
        // A FileOutputStream appends to a file that already exists, so the old picture is deleted
        // first.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }
}

// Names each case by page, underscore and theme, such as widgets_Light.
INSTANTIATE_TEST_SUITE_P (Pages, Sheet, testing::ValuesIn (sheetCases()),
                          [] (const auto& testCase) { return testCase.param.page.name + std::string ("_") + testCase.param.theme; });
