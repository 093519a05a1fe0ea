#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The plug-in's look-and-feel: the theme colours, the three embedded fonts, the drawing of the
    framework's widgets and the drawing operations that the editor, the tables, the list boxes and
    the prompt call directly. One lives inside each instance's model root and is shared by every
    editor of that instance.

    Everything is drawn for an editor of 730 x 530 units and scaled by the editor's current size,
    which the editor writes into editorWidth and editorHeight on every resize.

    Components find their own instance's look-and-feel through forComponent, never by casting the
    process-wide default: with two instances in one host either may own the default. A dying
    look-and-feel hands the default on to another live one, or clears it.

    Message thread only; construction and destruction may run on a host's thread and then take
    the message manager's lock to change the process default. */
class LookAndFeel1 : public juce::LookAndFeel_V4
{
public:
    /** A rendered image and the key it was rendered for; see makeCacheKey. */
    struct CacheSlot
    {
        juce::Image image;
        juce::String key;
    };

    LookAndFeel1();
    ~LookAndFeel1() override;

    /** The component's own look-and-feel when it is a LookAndFeel1, else null. */
    static LookAndFeel1* forComponent (const juce::Component& component) noexcept;

    // Themes -----------------------------------------------------------------------------------
    /** Reads a theme document's name and its 36 colours; a missing colour becomes transparent
        black. A text that does not parse changes nothing. Does not apply the colours. */
    void loadThemeXml (const juce::String& text);
    /** Makes the current colours effective for every widget and makes this look-and-feel the
        process default, redrawing every window. */
    void applyTheme();

    // Scale ------------------------------------------------------------------------------------
    /** editorWidth / 730. */
    float getWidthScale() const noexcept;
    /** editorHeight / 530. */
    float getHeightScale() const noexcept;

    // Drawing operations of its own -------------------------------------------------------------
    /** An LED lamp of half the given size, vertically centred in a size x size square near its
        left edge, from the cached image of its state. */
    void drawLed (juce::Graphics& g, bool on, int size);
    /** A button's body (when body is on) and its text or pictogram. */
    void drawButtonShape (juce::Graphics& g, juce::Button& button, bool highlighted, bool down, bool body);
    /** The value box of a pattern grid cell: a bar of barLength pixels (clipped to the cell),
        an outline, a lighter mark bar of the given fraction of the bar, and the text. */
    void drawGridCellBox (juce::Graphics& g, int barLength, int width, int height, int row,
                          bool cursor, bool selected, bool hasNote, juce::Colour colour,
                          juce::Colour textColour, const juce::String& text, int steps, float mark);
    /** A sunken panel; when scaled, the area is in 730 x 530 design units. */
    void drawSunkenPanel (juce::Graphics& g, juce::Rectangle<int> area, bool scaled, float cornerRadius);
    /** The editor background at the editor's size, from the slot's cached image. */
    void drawEditorBackground (juce::Graphics& g, const juce::Component& editor, CacheSlot& slot);
    /** The product logo from the slot's cached image, dimmed while the arpeggiator is off. */
    void drawLogo (juce::Graphics& g, CacheSlot& slot, bool dimmed);
    /** themeName + "-" + editorWidth + "x" + editorHeight. */
    juce::String makeCacheKey() const;
    /** The slot takes the image and the key when the key differs from its own. */
    void swapCachedImage (CacheSlot& slot, const juce::Image& image, const juce::String& key);

    // juce::LookAndFeel ------------------------------------------------------------------------
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    // juce::Button -----------------------------------------------------------------------------
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;
    void drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool highlighted, bool down) override;

    // juce::TextEditor -------------------------------------------------------------------------
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    // juce::AlertWindow and juce::PopupMenu ----------------------------------------------------
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getPopupMenuFont() override;

    // juce::ComboBox ---------------------------------------------------------------------------
    void drawComboBox (juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    // juce::Label ------------------------------------------------------------------------------
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont (juce::Label& label) override;

    // juce::Slider -----------------------------------------------------------------------------
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;
    void drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height,
                                     float sliderPos, float minSliderPos, float maxSliderPos,
                                     juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                juce::Slider& slider) override;
    juce::Button* createSliderButton (juce::Slider& slider, bool isIncrement) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;

    // juce::TabbedButtonBar --------------------------------------------------------------------
    int getTabButtonSpaceAroundImage() override;
    int getTabButtonOverlap (int tabDepth) override;
    int getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth) override;
    void drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h) override;
    void createTabButtonShape (juce::TabBarButton& button, juce::Path& path, bool isMouseOver, bool isMouseDown) override;
    void fillTabButtonShape (juce::TabBarButton& button, juce::Graphics& g, const juce::Path& path,
                             bool isMouseOver, bool isMouseDown) override;

    // Members ----------------------------------------------------------------------------------
    /** The editor's current size in pixels, written by its resize handling. */
    int editorWidth = 0;
    int editorHeight = 0;

    /** Text that asks for no other typeface. */
    juce::Font displayFont;
    /** Combo boxes, boxed labels, bar sliders, menus and alerts. */
    juce::Font boldFont;
    /** The pictograms of symbol texts such as "{X} SETTINGS". */
    juce::Font symbolFont;

    CacheSlot ledOnCache, ledOffCache, backgroundCache, logoCache;

    /** The current theme's name; part of every cache key. */
    juce::String themeName { "Default" };

    // The 36 theme colours, named as in the theme documents, and the repeat bar colour.
    juce::Colour bg1 { 0xFF2F3132 };
    juce::Colour bg2 { 0xFF484E50 };
    juce::Colour logo1 { 0xFF505050 };
    juce::Colour logo2 { 0xFFA0A0A0 };
    juce::Colour text { 0xFF5F5F5F };
    juce::Colour textEditBg { 0x880C7FCB };
    juce::Colour textEditBgActive { 0xFF00BFFF };
    juce::Colour ledActive { 0xFFFF2F1B };
    juce::Colour ledInactive { 0xFF5C5C5C };
    juce::Colour controlBg { 0xFF111111 };
    juce::Colour controlText { 0xFFFFFFFF };
    juce::Colour controlDisabled { 0xFF5C5C5C };
    juce::Colour buttonBg1 { 0xFFFFFFFF };
    juce::Colour buttonBg2 { 0xFFC8C8C8 };
    juce::Colour buttonText { 0xFFCCCCCC };
    juce::Colour buttonTextDisabled { 0xFF3CCFFB };
    juce::Colour buttonTextActive { 0xFF3CCFFB };
    juce::Colour buttonNavText { 0xFF555555 };
    juce::Colour buttonNavTextActive { 0xFF5C9FFB };
    juce::Colour gridGate { 0xFFFF2F1B };
    juce::Colour gridVel { 0xFFFFBB00 };
    juce::Colour gridStartOffset { 0xFFFF2F1B };
    /** Bar colour of the repeat count; no theme sets it. */
    juce::Colour repeatColour { 0xFFFF00AA };
    juce::Colour gridCc { 0xFFAAAAAA };
    juce::Colour gridBg { 0xFF111111 };
    juce::Colour gridSep { 0xFF333333 };
    juce::Colour gridLine { 0xFF333333 };
    juce::Colour gridSelection { 0xFFFF0000 };
    juce::Colour gridSelectedRow { 0xFF444444 };
    juce::Colour gridPlayingRow { 0xFF5C1313 };
    juce::Colour gridPlayingRowText { 0xFFFFFFFF };
    juce::Colour gridHighlightRow { 0xFF202020 };
    juce::Colour sunkenBg1 { 0xFFC8C8C8 };
    juce::Colour sunkenBg2 { 0xFFFFFFFF };
    juce::Colour shadow { 0xFF333333 };
    juce::Colour notePressed { 0xFFAAAAAA };
    juce::Colour notePressedPlaying { 0xFFFFBB00 };

    /** The name a caller may use for the bold face; it selects boldFont. */
    static constexpr const char* boldFaceAlias = "DINPro-Bold";

private:
    /** The slot's image, rendered again by render into a new width x height image when the key
        changed; null when the size is below one pixel, which leaves the slot as it was. */
    const juce::Image* getCachedImage (CacheSlot& slot, const juce::String& key, int width, int height,
                                       const std::function<void (juce::Graphics&)>& render);
    void renderLed (juce::Graphics& g, bool on, int size) const;
    /** The font bound to this instance's typeface for its name, so it draws the same whichever
        look-and-feel is the process default. */
    juce::Font withOwnTypeface (const juce::Font& font);
    void drawButtonLabel (juce::Graphics& g, juce::Button& button, const juce::String& content, bool enabled);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel1)
};
