/*
 * Checks that setTheme loads the built-in Light or Dark document into the look-and-feel, by
 * comparing every listed colour member with its expected value. It also checks what loading a
 * theme document directly does with broken or sparse input. Each row of themeValues reaches its
 * member through a pointer to member, so one loop checks either theme. The last test checks that
 * the loaded colours reach plain framework widgets and that the look-and-feel becomes the default
 * one.
 */
#include "UiTestSupport.h"

namespace
{
    using ColourMember = juce::Colour LookAndFeel1::*;

    // One colour of the look-and-feel: the attribute name for failure messages, the member it
    // lands in, and the ARGB value each built-in document gives it.
    struct ThemeValue
    {
        const char* name;
        ColourMember member;
        juce::uint32 light, dark;
    };

    // The values the two built-in documents carry.
    const ThemeValue themeValues[] = {
        { "bg1", &LookAndFeel1::bg1, 0xFFD0D0D0, 0xFF2F3132 },
        { "bg2", &LookAndFeel1::bg2, 0xFFFCFCFC, 0xFF484E50 },
        { "logo1", &LookAndFeel1::logo1, 0xFF333333, 0xFFFFFFFF },
        { "logo2", &LookAndFeel1::logo2, 0xFF888888, 0xFFA0A0A0 },
        { "text", &LookAndFeel1::text, 0xFF444444, 0xFFAAAAAA },
        { "textEditBg", &LookAndFeel1::textEditBg, 0xFF0D4A73, 0xFF0D4A73 },
        { "textEditBgActive", &LookAndFeel1::textEditBgActive, 0xFF00BFFF, 0xFF00BFFF },
        { "ledActive", &LookAndFeel1::ledActive, 0xFFFF2F1B, 0xFF00BFFF },
        { "ledInactive", &LookAndFeel1::ledInactive, 0xFF5C5C5C, 0xFF5C5C5C },
        { "controlBg", &LookAndFeel1::controlBg, 0xFF111111, 0xFF222323 },
        { "controlText", &LookAndFeel1::controlText, 0xFFFFFFFF, 0xFFFFFFFF },
        { "controlDisabled", &LookAndFeel1::controlDisabled, 0xFF5C5C5C, 0xFF1D1D1D },
        { "buttonBg1", &LookAndFeel1::buttonBg1, 0xFFDDDDDD, 0xFF222323 },
        { "buttonBg2", &LookAndFeel1::buttonBg2, 0xFFB6B6B6, 0xFF484E50 },
        { "buttonText", &LookAndFeel1::buttonText, 0xFF555555, 0xFFCCCCCC },
        { "buttonTextDisabled", &LookAndFeel1::buttonTextDisabled, 0xFF777777, 0xFF777777 },
        { "buttonTextActive", &LookAndFeel1::buttonTextActive, 0xFF0C7FCB, 0xFF3CCFFB },
        { "buttonNavText", &LookAndFeel1::buttonNavText, 0xFFCCCCCC, 0xFFCCCCCC },
        { "buttonNavTextActive", &LookAndFeel1::buttonNavTextActive, 0xFFFF2F1B, 0xFF3CCFFB },
        { "gridGate", &LookAndFeel1::gridGate, 0xFFFF2F1B, 0xFFFF2F1B },
        { "gridVel", &LookAndFeel1::gridVel, 0xFFFFBB00, 0xFFFFBB00 },
        { "gridStartOffset", &LookAndFeel1::gridStartOffset, 0xFF00BFFF, 0xFF00BFFF },
        { "gridCc", &LookAndFeel1::gridCc, 0xFFAAAAAA, 0xFFAAAAAA },
        { "gridBg", &LookAndFeel1::gridBg, 0xFF1A1A1A, 0xFF111111 },
        { "gridSep", &LookAndFeel1::gridSep, 0xFF333333, 0xFF333333 },
        { "gridLine", &LookAndFeel1::gridLine, 0xFF333333, 0xFF333333 },
        { "gridSelection", &LookAndFeel1::gridSelection, 0x88FF0000, 0x88FF0000 },
        { "gridSelectedRow", &LookAndFeel1::gridSelectedRow, 0xFF6A6A6A, 0xFF62686B },
        { "gridPlayingRow", &LookAndFeel1::gridPlayingRow, 0xFF116095, 0x88FFFFFF },
        { "gridPlayingRowText", &LookAndFeel1::gridPlayingRowText, 0xFFFFBB00, 0xFF000000 },
        { "gridHighlightRow", &LookAndFeel1::gridHighlightRow, 0xFF2A2A2A, 0xFF202020 },
        { "sunkenBg1", &LookAndFeel1::sunkenBg1, 0xFFB6B6B6, 0xFF484E50 },
        { "sunkenBg2", &LookAndFeel1::sunkenBg2, 0xFFCCCCCC, 0xFF373D40 },
        { "shadow", &LookAndFeel1::shadow, 0xFF333333, 0xFF111111 },
        { "notePressed", &LookAndFeel1::notePressed, 0xFFEEEEEE, 0xFFAAAAAA },
        { "notePressedPlaying", &LookAndFeel1::notePressedPlaying, 0xFFFFBB00, 0xFFFFBB00 },
    };

    // Not among themeValues. The tests expect the repeat colour to stay at this value whichever
    // document is loaded, even one that sets almost nothing.
    constexpr juce::uint32 repeatBarColour = 0xFFFF00AA;

    /** Which built-in document a name selects, and the name the look-and-feel keeps. */
    struct ThemeChoice
    {
        const char* requested;
        bool light;
    };

    // Only the exact name Light selects the light document. The lowercase light, Default and the
    // empty name all give the dark one, yet each is kept as requested.
    const ThemeChoice themeChoices[] = {
        { "Light", true },
        { "Dark", false },
        { "light", false },
        { "Default", false },
        { "", false },
    };

    class ThemeSelection : public testing::TestWithParam<ThemeChoice> {};

    std::string nameOf (const testing::TestParamInfo<ThemeChoice>& testCase)
    {
        // A test's name must not be empty, so the empty request is named empty.
        return *testCase.param.requested == 0 ? "empty" : testCase.param.requested;
    }
}

TEST_P (ThemeSelection, loadsTheBuiltInDocumentAndKeepsTheRequestedName)
{
    BaseAppSettings settings;
    const auto& choice = GetParam();
    settings.setTheme (choice.requested);
    auto& lf = settings.lookAndFeel;

    for (const auto& value : themeValues)
        EXPECT_EQ ((lf.*value.member).getARGB(), choice.light ? value.light : value.dark) << value.name;

    EXPECT_EQ (lf.repeatColour.getARGB(), repeatBarColour);
    // Both the model root and the look-and-feel keep the name as it was requested, whichever
    // document it selected.
    EXPECT_EQ (settings.themeName, choice.requested);
    EXPECT_EQ (lf.themeName, choice.requested);
}

INSTANTIATE_TEST_SUITE_P (Table, ThemeSelection, testing::ValuesIn (themeChoices),
                          nameOf);

// Passes only if each load rewrites every listed member, so no Dark value is left behind.
TEST (Theme, switchingBackAndForthGivesTheSameColours)
{
    BaseAppSettings settings;
    settings.setTheme ("Light");
    settings.setTheme ("Dark");
    settings.setTheme ("Light");

    for (const auto& value : themeValues)
        EXPECT_EQ ((settings.lookAndFeel.*value.member).getARGB(), value.light) << value.name;
}

TEST (Theme, aDocumentThatDoesNotParseChangesNothing)
{
    BaseAppSettings settings;
    settings.setTheme ("Light");
    auto& lf = settings.lookAndFeel;

    // Empty text, plain text, a bare declaration and a lone closing tag. None of these parses as a
    // theme document, so each must leave the Light colours and name as they were.
    for (const auto* broken : { "", "not a document", "<?xml version=\"1.0\"?>", "</theme>" })
    {
        lf.loadThemeXml (broken);

        for (const auto& value : themeValues)
            EXPECT_EQ ((lf.*value.member).getARGB(), value.light) << value.name << " after " << broken;

        EXPECT_EQ (lf.themeName, "Light");
    }
}

TEST (Theme, aMissingAttributeIsTransparentBlackAndTheRepeatColourStays)
{
    BaseAppSettings settings;
    settings.setTheme ("Dark");
    auto& lf = settings.lookAndFeel;

    // The root tag's name is not checked. The name attribute sets themeName, bg1 is read as ARGB,
    // and the empty shadow counts like a missing attribute.
    lf.loadThemeXml (R"(<anything name="Sparse" bg1="#FF010203" shadow=""/>)");

    EXPECT_EQ (lf.themeName, "Sparse");
    EXPECT_EQ (lf.bg1.getARGB(), 0xFF010203u);
    EXPECT_EQ (lf.shadow.getARGB(), 0u);
    // sunkenBg1 is absent from the document, so it falls to zero instead of keeping its Dark
    // value.
    EXPECT_EQ (lf.sunkenBg1.getARGB(), 0u);
    EXPECT_EQ (lf.repeatColour.getARGB(), repeatBarColour);
}

TEST (Theme, aPlainLabelDrawsInTheThemeColoursAfterItIsApplied)
{
    BaseAppSettings settings;
    settings.setTheme ("Light");
    auto& lf = settings.lookAndFeel;

    juce::Label label;
    label.setLookAndFeel (&lf);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), lf.controlText);
    // The editing background is a fixed colour, not one of the theme's members.
    EXPECT_EQ (label.findColour (juce::Label::backgroundWhenEditingColourId), juce::Colour (0x33111111));
    EXPECT_EQ (lf.findColour (juce::AlertWindow::backgroundColourId), lf.bg2);
    EXPECT_EQ (lf.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::highlightedFill), lf.ledActive);
    // Applying the theme also makes this look-and-feel the framework's default, so components that
    // set none draw with it.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &lf);
    // Cleared while lf still lives, so the label holds no pointer to a look-and-feel that is gone.
    label.setLookAndFeel (nullptr);
}
