/*
 * Checks the look-and-feel's three embedded typefaces: they load under distinct, non-empty names,
 * and a typeface lookup by name resolves to one of them, with any unknown name falling back to the
 * display face. Their glyph outlines must be real, distinct from each other and distinct from the
 * face each could fall back to. Each test builds its own BaseAppSettings and reads the fonts from
 * its lookAndFeel. Outlines are compared by their path text, so two glyphs count as one only when
 * that text matches exactly.
 */
#include "UiTestSupport.h"

namespace
{
    // The character's code is passed straight in as the glyph number, so the path is whatever the
    // typeface gives for that number; an empty path means it gave no outline.
    juce::Path outlineOf (const juce::Font& font, juce::juce_wchar character)
    {
        juce::Path path;
        font.getTypefacePtr()->getOutlineForGlyph ((int) character, path);
        return path;
    }

    // Comparing the text form of the paths means any difference in a coordinate, however small,
    // makes two outlines differ.
    bool sameOutline (const juce::Path& a, const juce::Path& b)
    {
        return a.toString() == b.toString();
    }

    /** A character no font here maps: its outline is the font's missing-glyph box, or nothing. */
    constexpr juce::juce_wchar unmapped = 0xE000;
}

TEST (Fonts, theThreeEmbeddedFontsLoadWithDistinctFamilyNames)
{
    BaseAppSettings settings;
    const auto& lf = settings.lookAndFeel;
    const juce::StringArray names { lf.displayFont.getTypefaceName(), lf.boldFont.getTypefaceName(),
                                    lf.symbolFont.getTypefaceName() };

    // The symbol face must keep this exact name, because the name lookup test maps "ZelkSymbols"
    // to it by that text.
    EXPECT_EQ (names[2], "ZelkSymbols");

    for (const auto& name : names)
    {
        EXPECT_TRUE (name.isNotEmpty());
        // Counting each name within the same array proves the three are distinct: a repeated name
        // would count 2.
        EXPECT_EQ (std::count (names.begin(), names.end(), name), 1) << name;
    }

    // The typeface actually created must carry the name the font asked for, or the font was given
    // some other face.
    for (const auto* font : { &lf.displayFont, &lf.boldFont, &lf.symbolFont })
        EXPECT_EQ (font->getTypefacePtr()->getName(), font->getTypefaceName());
}

TEST (Fonts, everyTypefaceNameMapsToOneOfTheThreeAndUnknownNamesToTheDisplayFont)
{
    BaseAppSettings settings;
    auto& lf = settings.lookAndFeel;

    const std::pair<juce::String, const juce::Font*> cases[] = {
        { lf.displayFont.getTypefaceName(), &lf.displayFont },
        { lf.boldFont.getTypefaceName(), &lf.boldFont },
        { "DINPro-Bold", &lf.boldFont },
        { "ZelkSymbols", &lf.symbolFont },
        { juce::Font::getDefaultSansSerifFontName(), &lf.displayFont },
        { juce::Font::getDefaultMonospacedFontName(), &lf.displayFont },
        { "Arial", &lf.displayFont },
        { "", &lf.displayFont },
    };

    // Typeface pointers are compared, so each lookup must return the very same shared typeface
    // object that the expected font holds, not just an equal one.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (lf.getTypefaceForFont (juce::Font (name, 12.0f, juce::Font::plain)).get(),
                   expected->getTypefacePtr().get()) << name;
}

TEST (Fonts, aFontByNameDrawsWithTheEmbeddedTypefaceWhateverItsStyle)
{
    BaseAppSettings settings;
    auto& lf = settings.lookAndFeel;

    // Plain, bold and italic requests must all give back the bold font's own typeface, so a style
    // never selects a substitute face.
    for (auto style : { juce::Font::plain, juce::Font::bold, juce::Font::italic })
        EXPECT_EQ (juce::Font (lf.boldFont.getTypefaceName(), 20.0f, style).getTypefacePtr().get(),
                   lf.boldFont.getTypefacePtr().get()) << style;
}

TEST (Fonts, everySymbolLetterInUseHasItsOwnPictogram)
{
    BaseAppSettings settings;
    const auto& lf = settings.lookAndFeel;
    juce::Array<juce::Path> seen;

    // Each letter is checked against the display font's glyph for the same letter, so that the
    // symbol face shows a pictogram rather than a fallback, and against every earlier pictogram
    // kept in seen.
    for (auto letter : juce::String ("HLXQSVkIUT"))
    {
        const auto pictogram = outlineOf (lf.symbolFont, letter);
        const juce::String name = juce::String::charToString (letter);

        EXPECT_FALSE (pictogram.isEmpty()) << name;
        EXPECT_FALSE (sameOutline (pictogram, outlineOf (lf.displayFont, letter))) << name << " is the display font's letter";

        for (const auto& other : seen)
            EXPECT_FALSE (sameOutline (pictogram, other)) << name << " repeats another pictogram";

        seen.add (pictogram);
    }
}

TEST (Fonts, bothTextFacesDrawEveryPrintableAsciiCharacter)
{
    BaseAppSettings settings;
    const auto& lf = settings.lookAndFeel;
    // The outline that each face gives for an unmapped character is its missing-glyph shape, which
    // no printable character may draw.
    const auto missingDisplay = outlineOf (lf.displayFont, unmapped);
    const auto missingBold = outlineOf (lf.boldFont, unmapped);

    // The loop runs from '!' to '~' and so leaves out the space, whose glyph has no outline.
    for (juce::juce_wchar c = '!'; c <= '~'; ++c)
    {
        const auto display = outlineOf (lf.displayFont, c);
        const auto bold = outlineOf (lf.boldFont, c);
        const auto name = juce::String::charToString (c);

        EXPECT_FALSE (display.isEmpty()) << name;
        EXPECT_FALSE (sameOutline (display, missingDisplay)) << name;
        EXPECT_FALSE (bold.isEmpty()) << name;
        EXPECT_FALSE (sameOutline (bold, missingBold)) << name;
        // A character the bold face lacked would be drawn in the display face instead.
        EXPECT_FALSE (sameOutline (bold, display)) << name;
    }
}
