/*
 * Implements the look-and-feel: three fonts built from embedded font data, 36 theme colours read
 * from an XML theme document, and custom drawing for buttons, LEDs, labels, sliders, tabs, grid
 * cells, panels, the editor background and the logo. Every instance registers in a process-wide
 * list and makes itself the process default in applyTheme, which its constructor calls; its
 * destructor hands the default back to the newest remaining instance. A theme is loaded with
 * loadThemeXml and only takes effect through applyTheme, as applyBuiltInTheme does. Costly images
 * are rendered once into caller-owned cache slots keyed by theme name and editor size, and drawing
 * scales by the editor size against a 730 by 530 design.
 */
#include "ui/LookAndFeel1.h"
#include "ui/CenteredEditableLabel.h"
#include "ui/ColourMaths.h"
#include "ui/LabelExtended.h"
#include "core/plugin/BaseAppSettings.h"
#include "ZelkBinaryData.h"
#include <array>
#include <cmath>

namespace
{
    // The layout size that getWidthScale and getHeightScale divide by: an editor 1095 pixels wide
    // scales widths by 1.5.
    constexpr float designWidth = 730.0f;
    constexpr float designHeight = 530.0f;

    using ColourMember = juce::Colour LookAndFeel1::*;

    /** The 36 theme colours in document order; repeatColour belongs to no theme. */
    const std::array<std::pair<const char*, ColourMember>, 36> themeColours {{
        { "bg1", &LookAndFeel1::bg1 },
        { "bg2", &LookAndFeel1::bg2 },
        { "logo1", &LookAndFeel1::logo1 },
        { "logo2", &LookAndFeel1::logo2 },
        { "text", &LookAndFeel1::text },
        { "textEditBg", &LookAndFeel1::textEditBg },
        { "textEditBgActive", &LookAndFeel1::textEditBgActive },
        { "ledActive", &LookAndFeel1::ledActive },
        { "ledInactive", &LookAndFeel1::ledInactive },
        { "controlBg", &LookAndFeel1::controlBg },
        { "controlText", &LookAndFeel1::controlText },
        { "controlDisabled", &LookAndFeel1::controlDisabled },
        { "buttonBg1", &LookAndFeel1::buttonBg1 },
        { "buttonBg2", &LookAndFeel1::buttonBg2 },
        { "buttonText", &LookAndFeel1::buttonText },
        { "buttonTextDisabled", &LookAndFeel1::buttonTextDisabled },
        { "buttonTextActive", &LookAndFeel1::buttonTextActive },
        { "buttonNavText", &LookAndFeel1::buttonNavText },
        { "buttonNavTextActive", &LookAndFeel1::buttonNavTextActive },
        { "gridGate", &LookAndFeel1::gridGate },
        { "gridVel", &LookAndFeel1::gridVel },
        { "gridStartOffset", &LookAndFeel1::gridStartOffset },
        { "gridCc", &LookAndFeel1::gridCc },
        { "gridBg", &LookAndFeel1::gridBg },
        { "gridSep", &LookAndFeel1::gridSep },
        { "gridLine", &LookAndFeel1::gridLine },
        { "gridSelection", &LookAndFeel1::gridSelection },
        { "gridSelectedRow", &LookAndFeel1::gridSelectedRow },
        { "gridPlayingRow", &LookAndFeel1::gridPlayingRow },
        { "gridPlayingRowText", &LookAndFeel1::gridPlayingRowText },
        { "gridHighlightRow", &LookAndFeel1::gridHighlightRow },
        { "sunkenBg1", &LookAndFeel1::sunkenBg1 },
        { "sunkenBg2", &LookAndFeel1::sunkenBg2 },
        { "shadow", &LookAndFeel1::shadow },
        { "notePressed", &LookAndFeel1::notePressed },
        { "notePressedPlaying", &LookAndFeel1::notePressedPlaying },
    }};

    /** Every live look-and-feel of the process, oldest first; changed under the message
        manager's lock. */
    juce::Array<LookAndFeel1*>& liveLookAndFeels()
    {
        // A function-local static, so it exists before the first constructor registers in it.
        static juce::Array<LookAndFeel1*> all;
        return all;
    }

    /** Callers hold the message manager's lock: a plug-in is built and deleted on the host's
        thread while the framework's message thread may be painting with the default (on the
        message thread itself the lock is free). */
    void setProcessDefault (juce::LookAndFeel* lookAndFeel)
    {
        // Fonts that the previous default resolved are cached by name across the process.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() != lookAndFeel)
            juce::Typeface::clearTypefaceCache();

        // Tells every window, last to first, that its look-and-feel changed.
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel);
    }

    juce::Font fontFromData (const char* data, int size)
    {
        // The font wraps a typeface built from the in-memory font file; getTypefaceForFont later
        // matches requested fonts against these typefaces' names.
        return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size));
    }

    bool isSymbolText (const juce::String& text)
    {
        // A symbol text has the form drawButtonLabel expects: the character after the brace is a
        // glyph of the symbol font, and anything from the fifth character on is a caption.
        return text.startsWithChar ('{');
    }

    /** Below one pixel nothing is drawn or cached: it is what an editor that has not been laid
        out yet, or a widget squeezed to nothing, asks for. */
    bool tooSmall (float width, float height)
    {
        return width < 1.0f || height < 1.0f;
    }
}

//==============================================================================
LookAndFeel1::LookAndFeel1()
    : displayFont (fontFromData (ZelkBinaryData::PlayRegular_ttf, ZelkBinaryData::PlayRegular_ttfSize)),
      boldFont (fontFromData (ZelkBinaryData::RobotoCondensedBold_ttf, ZelkBinaryData::RobotoCondensedBold_ttfSize)),
      symbolFont (fontFromData (ZelkBinaryData::ZelkSymbols_ttf, ZelkBinaryData::ZelkSymbols_ttfSize))
{
    {
        // The lock's scope ends here, before applyTheme takes its own.
        const juce::MessageManagerLock lock;
        liveLookAndFeels().add (this);
    }

    // Makes the newest look-and-feel the process default.
    applyTheme();
}

LookAndFeel1::~LookAndFeel1()
{
    const juce::MessageManagerLock lock;
    auto& all = liveLookAndFeels();
    all.removeFirstMatchingValue (this);

    // If this instance was the default, the newest surviving one takes over; getLast gives null
    // when none is left.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        setProcessDefault (all.getLast());
}

LookAndFeel1* LookAndFeel1::forComponent (const juce::Component& component) noexcept
{
    // Null when the component uses some other look-and-feel, which is why callers such as
    // ListBoxSource::paintListBoxItem check the result.
    return dynamic_cast<LookAndFeel1*> (&component.getLookAndFeel());
}

//==============================================================================
void LookAndFeel1::loadThemeXml (const juce::String& documentText)
{
    const auto document = juce::parseXML (documentText);

    // A document that does not parse leaves the name and every colour as they were.
    if (document == nullptr)
        return;

    themeName = document->getStringAttribute ("name");

    // Each theme colour is read from the attribute of its own name and passed through
    // parseThemeColour; the colours are only stored here and reach the framework's colour ids when
    // applyTheme runs.
    for (const auto& [name, member] : themeColours)
        this->*member = juce::Colour (parseThemeColour (document->getStringAttribute (name)));
}

void LookAndFeel1::applyTheme()
{
    // The scheme is set first and the single colour ids after it, so these ids override what the
    // scheme assigns.
    setColourScheme ({ bg2, controlBg, controlBg, juce::Colour (0xFFCCCCCC), text, juce::Colour (0xFF000000),
                       juce::Colour (0xFFFFFFFF), ledActive, juce::Colour (0xFFCCCCCC) });

    setColour (juce::Slider::textBoxTextColourId, controlText);
    setColour (juce::Label::textColourId, controlText);
    setColour (juce::Label::textWhenEditingColourId, controlText);
    setColour (juce::Label::backgroundWhenEditingColourId, controlBg.withAlpha ((juce::uint8) 0x33));
    setColour (juce::ComboBox::textColourId, controlText);
    setColour (juce::TextEditor::textColourId, controlText);
    setColour (juce::AlertWindow::backgroundColourId, bg2);

    // Only the default swap needs the message manager lock; see setProcessDefault.
    const juce::MessageManagerLock lock;
    setProcessDefault (this);
}

//==============================================================================
float LookAndFeel1::getWidthScale() const noexcept
{
    return (float) editorWidth / designWidth;
}

float LookAndFeel1::getHeightScale() const noexcept
{
    return (float) editorHeight / designHeight;
}

juce::String LookAndFeel1::makeCacheKey() const
{
    // The name and editor size together decide whether a cached image is still current, e.g.
    // "Dark-730x530"; a new theme name or a resize makes the next draw render again.
    return themeName + "-" + juce::String (editorWidth) + "x" + juce::String (editorHeight);
}

void LookAndFeel1::swapCachedImage (CacheSlot& slot, const juce::Image& image, const juce::String& key)
{
    // Only a new key replaces the image, and the key is stored with it so that the next lookup
    // with the same key is a hit.
    if (key != slot.key)
    {
        slot.image = image;
        slot.key = key;
    }
}

const juce::Image* LookAndFeel1::getCachedImage (CacheSlot& slot, const juce::String& key, int width, int height,
                                                 const std::function<void (juce::Graphics&)>& render)
{
    // Rendering runs only on a key change; with an unchanged key the stored image is returned
    // whatever width and height are asked for.
    if (key != slot.key)
    {
        // A request that is too small returns null without touching the slot; the old image and
        // key stay, so the next call with a usable size tries again.
        if (tooSmall ((float) width, (float) height))
            return nullptr;

        juce::Image image (juce::Image::ARGB, width, height, true);

        {
            // The Graphics is scoped so it has finished drawing into the image before the image is
            // stored.
            juce::Graphics g (image);
            render (g);
        }

        swapCachedImage (slot, image, key);
    }

    // Null when the slot holds no valid image.
    return slot.image.isValid() ? &slot.image : nullptr;
}

//==============================================================================
void LookAndFeel1::drawLed (juce::Graphics& g, bool on, int size)
{
    // Lit and unlit lamps have separate slots, so toggling a lamp does not re-render it.
    auto& slot = on ? ledOnCache : ledOffCache;
    const auto* image = getCachedImage (slot, "led-" + makeCacheKey(), size, size,
                                        [this, on, size] (juce::Graphics& ig) { renderLed (ig, on, size); });

    // Drawn a quarter of its size below the top, e.g. 5 pixels down for a 20-pixel row.
    if (image != nullptr)
        g.drawImage (*image, 0, (int) std::floor (size * 0.25), size, size, 0, 0, size, size);
}

void LookAndFeel1::renderLed (juce::Graphics& g, bool on, int size) const
{
    // Truncated to whole pixels. For size 20, half is 10 and m is 1, so the body is a 6 by 6
    // square at (2, 2) and the rim an 8 by 8 rounded square at (1, 1), stroked 1 pixel wide.
    const auto half = (float) (int) (size * 0.5);
    const auto m = (float) (int) (size * 0.05);
    const auto c = on ? ledActive : ledInactive;

    const auto body = juce::jmax (0.0f, half - 4.0f);
    g.setGradientFill ({ lighten (c, 10.0f / 17.0f), 0.0f, 0.0f, c, half, half, false });
    g.fillRect (2.0f, 2.0f, body, body);

    // An unlit lamp's rim is faint.
    g.setGradientFill ({ c, 0.0f, 0.0f, lighten (c, 5.0f / 9.0f), half, half, false });

    if (! on)
        g.setOpacity (0.4f);

    juce::Path rim;
    rim.addRoundedRectangle (m, m, half - 2.0f * m, half - 2.0f * m, m);
    g.strokePath (rim, juce::PathStrokeType (m, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded));

    // The glare's radius comes out near zero at most sizes: it is drawn only where it has one.
    const auto glare = 0.4f * half;
    const juce::Point<float> glareCentre (4.0f * m, 4.0f * m);

    // For size 20 the glare's radius is 4 and its centre (4, 4) sits on that point, so nothing
    // more is drawn. For size 30 (half 15, m 1) the distance is about 2.8 and the glare is drawn.
    if (glareCentre.getDistanceFrom ({ glare, glare }) < 1.0f)
        return;

    g.setGradientFill ({ juce::Colour (0xFFFFFFFF), glareCentre, juce::Colour (0x00FFFFFF), { glare, glare }, true });
    g.setOpacity (0.4f);
    g.fillRoundedRectangle (2.0f * m, 2.0f * m, glare, glare, m);
}

void LookAndFeel1::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool down)
{
    const auto h = button.getHeight();
    // The lamp is lit while the button is on or held down.
    drawLed (g, button.getToggleState() || down, h);

    g.setColour (findColour (juce::ToggleButton::textColourId));
    // Keeps the context font's height, kerning and scale but moves it onto one of this
    // look-and-feel's typefaces, at 60% of the button height.
    const auto font = withOwnTypeface (g.getCurrentFont()).withHeight ((float) h * 0.6f);
    g.setFont (font);
    // The text starts right of the lamp at 15 design pixels and is centred vertically: for h 20
    // and a 12-pixel font, y is 4.
    g.drawFittedText (button.getButtonText(), (int) (getWidthScale() * 15.0f),
                      (int) std::ceil (((float) h - font.getHeight()) * 0.5f), button.getWidth(), h,
                      juce::Justification::topLeft, 1);
}

//==============================================================================
void LookAndFeel1::drawButtonShape (juce::Graphics& g, juce::Button& button, bool highlighted, bool down, bool body)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    if (tooSmall (w, h))
        return;

    const bool active = down || button.getToggleState();
    const bool enabled = button.isEnabled();
    // k is 1 when enabled and 1/1.2 when disabled; it feeds both the darkened body gradients and
    // the lightened text colour.
    const auto k = 1.0f / (enabled ? 1.0f : 1.2f);
    const auto sx = getWidthScale();

    // Raw-image drawable buttons skip the body and use the nav text colours.
    if (body)
    {
        const juce::Rectangle<float> outer (2.0f, 2.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 4.0f));
        g.setGradientFill ({ darken (buttonBg2, k), 0.0f, 0.0f, darken (buttonBg1, k), w, 0.0f, false });
        g.fillRoundedRectangle (outer, sx * 5.0f);

        // The inner face is inset by 15% of the height, truncated: 4 pixels for a 30-pixel button.
        const auto e = (float) (int) (h * 0.15f);
        const juce::Rectangle<float> inner (e, e, juce::jmax (0.0f, w - 2.0f * e), juce::jmax (0.0f, h - 2.0f * e));
        g.setGradientFill ({ darken (buttonBg1, k), 0.0f, 0.0f, darken (buttonBg2, k), 0.0f, h, false });
        g.fillRoundedRectangle (inner, sx * 3.75f);

        g.setColour (juce::Colours::black.withAlpha (0.2f));
        g.drawRoundedRectangle (outer, sx * 5.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.05f));
        g.drawRoundedRectangle (inner, sx * 3.75f, 1.0f);
    }

    auto colour = body ? buttonText : buttonNavText;

    // The first match wins: disabled, then active, then hover, then a text colour set on the
    // button itself, else the theme default.
    if (! enabled)
        colour = buttonTextDisabled;
    else if (active)
        colour = body ? buttonTextActive : buttonNavTextActive;
    else if (highlighted)
        colour = darken (buttonTextActive, 1.0f / 1.1f);
    else if (button.isColourSpecified (juce::DrawableButton::textColourId))
        colour = button.findColour (juce::DrawableButton::textColourId);

    g.setColour (lighten (colour, k));
    g.setFont (withOwnTypeface (g.getCurrentFont()).withHeight (h * 0.3f));

    auto buttonLabel = button.getButtonText();

    // The slider buttons made by createSliderButton are labelled + and -; here those labels become
    // symbol-font glyph texts.
    if (buttonLabel == "+")
        buttonLabel = "{U}";
    else if (buttonLabel == "-")
        buttonLabel = "{T}";

    // The label is drawn here, in the background pass, which is why drawButtonText draws nothing.
    drawButtonLabel (g, button, buttonLabel, enabled);
}

void LookAndFeel1::drawButtonLabel (juce::Graphics& g, juce::Button& button, const juce::String& content, bool enabled)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const bool symbol = isSymbolText (content);
    // For a symbol text, label is the caption after the glyph; a plain text is its own label.
    auto label = symbol ? content.substring (4) : content;

    if (symbol)
    {
        g.setOpacity (enabled ? 0.8f : 0.2f);

        const bool labelled = label.isNotEmpty();
        const auto glyphArea = labelled ? juce::Rectangle<int> ((int) (w * 0.075f), (int) (h * 0.25f),
                                                                (int) (w - w * 0.15f), (int) (h - h * 0.4f))
                                        : juce::Rectangle<int> (0, 0, (int) w, (int) h);
        const auto savedFont = g.getCurrentFont();
        // The glyph is smaller when a caption shares the button; the saved font is restored
        // afterwards so the caption is drawn in the shape's font.
        g.setFont (symbolFont.withHeight (h * (labelled ? 0.4f : 0.6f)));

        // A caption wider than the button, measured in the display font, is dropped so the glyph
        // alone is centred.
        if (std::ceil (displayFont.getStringWidthFloat (label)) > w)
            label.clear();

        // With a caption the glyph sits left in the inset area; otherwise it is centred over the
        // whole button.
        g.drawFittedText (content.substring (1, 2), glyphArea,
                          label.isNotEmpty() ? juce::Justification::left : juce::Justification::centred, 1);
        g.setFont (savedFont);
    }

    if (label.isEmpty())
        return;

    g.setOpacity (1.0f);
    // The caption is never bold, whatever the style of the current font.
    g.setFont (g.getCurrentFont().withStyle (g.getCurrentFont().getStyleFlags() & ~juce::Font::bold));

    const auto lh = juce::jmin ((int) h, 16);
    // The caption is at most 16 pixels tall and nudged down by 5.5% of the height: for h 40, lh is
    // 16 and y is 12 + 2.2, truncated to 14.
    const auto y = (int) ((float) (((int) h - lh) / 2) + h * 0.055f);
    // Beside a glyph the caption starts at a quarter of the width; alone it keeps a 10% margin on
    // each side.
    const auto area = symbol ? juce::Rectangle<int> ((int) (w * 0.25f), y, (int) (w - w * 0.4f), lh)
                             : juce::Rectangle<int> ((int) (w * 0.1f), y, (int) (w - w * 0.2f), lh);
    g.drawFittedText (label, area, juce::Justification::centred, 1);
}

void LookAndFeel1::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                         bool highlighted, bool down)
{
    drawButtonShape (g, button, highlighted, down, true);
}

void LookAndFeel1::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool)
{
}

void LookAndFeel1::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool highlighted, bool down)
{
    // Raw-image style buttons get no body.
    drawButtonShape (g, button, highlighted, down, button.getStyle() != juce::DrawableButton::ImageRaw);
}

//==============================================================================
void LookAndFeel1::drawGridCellBox (juce::Graphics& g, int barLength, int width, int height, int row,
                                    bool cursor, bool selected, bool hasNote, juce::Colour colour,
                                    juce::Colour textColour, const juce::String& cellText, int steps, float mark)
{
    const auto w = (float) width;
    const auto h = (float) height;

    if (tooSmall (w, h))
        return;

    const bool beyondSteps = row >= steps;
    // Rows at or past the step count fade to 20% and empty cells to 50%.
    const auto dim = beyondSteps ? 0.2f : (hasNote ? 1.0f : 0.5f);

    // A selected cell uses a lightened colour at full opacity, any other cell the plain colour at
    // 90%; a dim factor below one then overrides either opacity.
    if (selected)
    {
        g.setColour (lighten (colour, 5.0f / 7.0f));
    }
    else
    {
        g.setColour (colour);
        g.setOpacity (0.9f);
    }

    if (dim < 1.0f)
        g.setOpacity (dim);

    const auto p = (float) juce::jmin (barLength, width);
    // The bar fills barLength out of width, scaled into the 3-pixel inset: a width of 50 and a
    // barLength of 25 give p 25 and a 22-pixel bar.
    const auto bar = (float) (int) (p / w * (w - 6.0f));
    g.fillRect (3.0f, 4.0f, bar, h - 8.0f);

    // The cursor cell's outline is lightened; any other outline keeps the fill colour.
    if (cursor)
        g.setColour (lighten (colour, 0.5f));

    g.drawRect (1.0f, 2.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 4.0f), 1.0f);

    if (mark > 0.0f)
    {
        g.setColour (lighten (colour, 5.0f / 7.0f));
        // mark lightens that fraction of the bar from its left end, rounded up: 0.5 of a 22-pixel
        // bar lights 11 pixels.
        g.fillRect (3.0f, 4.0f, std::ceil (bar * mark), h - 8.0f);
    }

    g.setOpacity (1.0f);
    g.setFont (withOwnTypeface (g.getCurrentFont()).withHeight (h * 0.6f));

    const auto white = juce::Colour (0xFFFFFFFF);

    {
        // The text is drawn twice with split clips so its colour changes at p; the part over the
        // bar is in textColour, or white at the cursor.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, 0, (int) p, height);
        g.setColour (cursor ? white : textColour);
        g.drawFittedText (cellText, 0, 0, width, height, juce::Justification::centred, 1);
    }

    const juce::Graphics::ScopedSaveState state (g);
    // The part right of p takes the cell colour at the dim opacity, so it shows against the empty
    // track.
    g.reduceClipRegion ((int) p, 0, width, height);
    g.setColour (cursor ? white : colour);
    g.setOpacity (dim);
    g.drawFittedText (cellText, 0, 0, width, height, juce::Justification::centred, 1);
}

void LookAndFeel1::drawSunkenPanel (juce::Graphics& g, juce::Rectangle<int> area, bool scaled, float cornerRadius)
{
    // Scaled panels give the area in design pixels; each edge is converted with the editor scales
    // and truncated to whole pixels.
    const auto fx = scaled ? getWidthScale() : 1.0f;
    const auto fy = scaled ? getHeightScale() : 1.0f;
    const juce::Rectangle<float> panel ((float) (int) ((float) area.getX() * fx), (float) (int) ((float) area.getY() * fy),
                                        (float) (int) ((float) area.getWidth() * fx),
                                        (float) (int) ((float) area.getHeight() * fy));

    if (tooSmall (panel.getWidth(), panel.getHeight()))
        return;

    g.setColour (juce::Colours::black.withAlpha (0.3f));
    // A faint black outline, one pixel larger in radius, is stroked first, and the gradient fill
    // is then drawn over it.
    g.drawRoundedRectangle (panel, (float) ((int) (fx * cornerRadius) + 1), 1.0f);

    // The gradient runs from the area's scaled top to its scaled bottom, without the truncation
    // applied to the panel.
    g.setGradientFill ({ sunkenBg1, 0.0f, (float) area.getY() * fy, sunkenBg2, 0.0f, (float) area.getBottom() * fy, false });
    g.fillRoundedRectangle (panel, fx * cornerRadius);
}

void LookAndFeel1::drawEditorBackground (juce::Graphics& g, const juce::Component& editor, CacheSlot& slot)
{
    const auto width = editor.getWidth();
    const auto height = editor.getHeight();
    const auto* image = getCachedImage (slot, "bg-" + makeCacheKey(), width, height, [this, width, height] (juce::Graphics& ig)
    {
        // Gives one band of bg2 along the diagonal towards (width, height / 4), between bg1 at the
        // 0.3 and 0.5 stops.
        juce::ColourGradient gradient (bg1, 0.0f, 0.0f, bg1, (float) width, (float) (height / 4), false);
        gradient.addColour (0.3, bg1);
        gradient.addColour (0.4, bg2);
        gradient.addColour (0.5, bg1);
        ig.setGradientFill (gradient);
        ig.fillAll();
    });

    if (image != nullptr)
    {
        // drawImageAt uses the context's current opacity, so an opacity left lowered by earlier
        // drawing would fade the background.
        g.setOpacity (1.0f);
        g.drawImageAt (*image, 0, 0);
    }
}

void LookAndFeel1::drawLogo (juce::Graphics& g, CacheSlot& slot, bool dimmed)
{
    const auto sx = getWidthScale();
    const auto sy = getHeightScale();
    // The image size follows the editor scales: 280 by 150 design pixels.
    const auto* image = getCachedImage (slot, "logo-" + makeCacheKey(), (int) (sx * 280.0f), (int) (sy * 150.0f),
                                        [this, sx, sy] (juce::Graphics& ig)
    {
        juce::GlyphArrangement glyphs;
        // The text is laid out as glyphs and turned into a path so the vertical logo gradient can
        // fill it.
        glyphs.addFittedText (displayFont.withHeight (sy * 70.0f).withExtraKerningFactor (0.06f), "Zelk",
                              sx * 15.0f, sy * 26.0f, sx * 260.0f, sy * 56.0f, juce::Justification::topLeft, 1);
        juce::Path outline;
        glyphs.createPath (outline);
        ig.setGradientFill ({ logo1, 0.0f, 0.0f, logo2, 0.0f, sy * 116.0f, false });
        ig.fillPath (outline);
    });

    if (image != nullptr)
    {
        // A dimmed logo is drawn at 10% opacity.
        g.setOpacity (dimmed ? 0.1f : 1.0f);
        g.drawImageAt (*image, 0, 0);
    }
}

//==============================================================================
juce::Typeface::Ptr LookAndFeel1::getTypefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();

    // Every font the framework asks for ends up on one of the three embedded faces. The bold face
    // is matched by its own name or boldFaceAlias, the symbol face by its name, and the display
    // face serves everything else.
    if (name == boldFont.getTypefaceName() || name == boldFaceAlias)
        return boldFont.getTypefacePtr();

    if (name == symbolFont.getTypefaceName())
        return symbolFont.getTypefacePtr();

    return displayFont.getTypefacePtr();
}

juce::Font LookAndFeel1::withOwnTypeface (const juce::Font& font)
{
    // Only height, kerning and horizontal scale carry over; the style flags do not.
    return juce::Font (getTypefaceForFont (font)).withHeight (font.getHeight())
                                                  .withExtraKerningFactor (font.getExtraKerningFactor())
                                                  .withHorizontalScale (font.getHorizontalScale());
}

void LookAndFeel1::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
}

juce::Font LookAndFeel1::getAlertWindowMessageFont()
{
    return boldFont.withHeight (20.0f).withStyle (juce::Font::plain);
}

juce::Font LookAndFeel1::getPopupMenuFont()
{
    // The bold face in plain style, 16 design pixels high but capped at 26: a height scale of 2
    // gives 32, so 26.
    return boldFont.withStyle (boldFont.getStyleFlags() & ~juce::Font::bold)
                   .withHeight ((float) juce::jmin ((int) (getHeightScale() * 16.0f), 26))
                   .withExtraKerningFactor (0.01f);
}

//==============================================================================
void LookAndFeel1::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    g.setColour (controlBg);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
    g.setColour (controlText);
}

juce::Font LookAndFeel1::getComboBoxFont (juce::ComboBox& box)
{
    // Combo box and label fonts take the component's full height.
    return boldFont.withHeight ((float) box.getHeight());
}

juce::Font LookAndFeel1::getLabelFont (juce::Label& label)
{
    return boldFont.withHeight ((float) label.getHeight());
}

void LookAndFeel1::drawLabel (juce::Graphics& g, juce::Label& label)
{
    auto* extended = dynamic_cast<LabelExtended*> (&label);
    // A plain Label counts as style 1, with no height rule and a factor of 1.
    auto style = extended != nullptr ? extended->style : 1;
    auto heightRule = extended != nullptr && extended->hasFontHeight;
    const auto factor = extended != nullptr ? extended->fontHeightFactor : 1.0;

    if (auto* parent = label.getParentComponent())
    {
        // Labels inside a combo box or slider are restyled. A linear-bar slider's label gets style
        // 0 and draws nothing; any other gets the style-3 control box. Both size their font from
        // the height.
        if (dynamic_cast<juce::ComboBox*> (parent) != nullptr)
        {
            style = 3;
            heightRule = true;
        }
        else if (auto* slider = dynamic_cast<juce::Slider*> (parent))
        {
            style = slider->getSliderStyle() == juce::Slider::LinearBar ? 0 : 3;
            heightRule = true;
        }
    }

    const auto width = label.getWidth();
    const auto height = label.getHeight();

    if (extended != nullptr && extended->hasBackground)
    {
        g.setColour (extended->backgroundColour);
        g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
    }

    // Style 0 draws only the optional background.
    if (style == 0)
        return;

    // Style 1 uses the kerned display font; every other style uses the bold font.
    auto font = style == 1 ? displayFont.withExtraKerningFactor (0.05f) : boldFont;
    // With the height rule the font is the label height times the factor, truncated: height 20 and
    // factor 0.7 give 14. Otherwise the label's own font height is kept.
    font.setHeight (heightRule ? (float) (int) (height * factor) : label.getFont().getHeight());
    g.setFont (font);

    if (style == 3)
    {
        // The control box is filled unless the label has drawn its own background; a disabled
        // label gets controlDisabled.
        if (extended == nullptr || ! extended->hasBackground)
        {
            g.setColour (label.isEnabled() ? controlBg : controlDisabled);
            g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
        }

        // While the label is being edited, its editor shows the text, so nothing is drawn
        // underneath.
        if (! label.isBeingEdited())
        {
            const auto padding = (int) (getWidthScale() * 5.0f);
            g.setColour (label.findColour (juce::Label::textColourId));
            g.drawFittedText (label.getText(), padding, 0, juce::jmax (0, width - 2 * padding), juce::jmax (0, height),
                              juce::Justification::centred, 1);
        }

        return;
    }

    // For the other styles, hover feedback wins over the label's own text colour, which wins over
    // the theme text colour; the text may wrap to two lines.
    auto colour = text;

    if (extended != nullptr && extended->hoverFeedback && label.isMouseOver())
        colour = darken (buttonTextActive, 1.0f / 1.1f);
    else if (extended != nullptr && extended->hasTextColour)
        colour = extended->textColour;

    g.setColour (colour);
    g.drawFittedText (label.getText(), 0, 0, width, height, label.getJustificationType(), 2);
}

//==============================================================================
void LookAndFeel1::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                     float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto w = (float) width;
    const auto h = (float) height;

    if (tooSmall (w, h))
        return;

    // The control background fills the track; the border and bar use the slider's background
    // colour, darkened when disabled.
    g.setColour (controlBg);
    g.fillRect (x, y, width, height);

    auto bar = slider.findColour (juce::Slider::backgroundColourId);

    if (! slider.isEnabled())
        bar = darken (bar, 0.5f);

    g.setColour (bar);
    g.drawRect (x, y, width, height, 1);

    // The bar covers sliderPos pixels of the width within the inset: a width of 100 and a
    // sliderPos of 50 give a 48-pixel bar.
    const auto p = juce::jmin ((int) sliderPos, width);
    g.fillRect (3.0f, 3.0f, (float) (int) ((float) p / w * (w - 4.0f)), juce::jmax (0.0f, h - 4.0f));

    g.setFont (boldFont.withHeight ((float) slider.getHeight()));
    const auto value = juce::String (slider.getValue());

    {
        // The value is split at p like the grid cell text: over the bar it is drawn in controlBg,
        // beyond the bar in the bar colour, so it reads on both.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, 0, p, height);
        g.setColour (controlBg);
        g.drawFittedText (value, 0, 0, width, height, juce::Justification::centred, 1);
    }

    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (p, 0, width, height);
    g.setColour (bar);
    g.drawFittedText (value, 0, 0, width, height, juce::Justification::centred, 1);
}

// Empty, as is the thumb below: drawLinearSlider above draws the whole slider and calls neither.
void LookAndFeel1::drawLinearSliderBackground (juce::Graphics&, int, int, int, int, float, float, float,
                                               juce::Slider::SliderStyle, juce::Slider&)
{
}

void LookAndFeel1::drawLinearSliderThumb (juce::Graphics&, int, int, int, int, float, float, float,
                                          juce::Slider::SliderStyle, juce::Slider&)
{
}

juce::Button* LookAndFeel1::createSliderButton (juce::Slider&, bool isIncrement)
{
    // These labels are swapped for symbol glyphs in drawButtonShape.
    return new juce::TextButton (isIncrement ? "+" : "-");
}

juce::Label* LookAndFeel1::createSliderTextBox (juce::Slider& slider)
{
    // Bold white text with a black caret; while editing, the background takes the slider's bar
    // colour.
    auto* box = new CenteredEditableLabel();
    box->setFont (boldFont);
    box->setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));
    box->setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xFFFFFFFF));
    box->setColour (juce::CaretComponent::caretColourId, juce::Colour (0xFF000000));
    box->setColour (juce::Label::backgroundWhenEditingColourId, slider.findColour (juce::Slider::backgroundColourId));
    return box;
}

//==============================================================================
int LookAndFeel1::getTabButtonSpaceAroundImage()
{
    // Tabs sit edge to edge, with no room kept around images.
    return 0;
}

int LookAndFeel1::getTabButtonOverlap (int)
{
    return 0;
}

int LookAndFeel1::getTabButtonBestWidth (juce::TabBarButton&, int)
{
    // 80 design pixels scaled by the height scale and rounded: 120 at a scale of 1.5.
    return juce::roundToInt (getHeightScale() * 80.0f);
}

void LookAndFeel1::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    // A tab is text only, the front one in the active colour; the shape and back-area methods
    // below draw nothing.
    g.setColour (button.isFrontTab() ? buttonTextActive : buttonText);
    g.setFont (displayFont.withHeight (getHeightScale() * 10.0f));
    g.drawFittedText (button.getButtonText(), button.getTextArea(), juce::Justification::topLeft, 1);
}

void LookAndFeel1::drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int)
{
}

void LookAndFeel1::createTabButtonShape (juce::TabBarButton&, juce::Path&, bool, bool)
{
}

void LookAndFeel1::fillTabButtonShape (juce::TabBarButton&, juce::Graphics&, const juce::Path&, bool, bool)
{
}

//==============================================================================
LookAndFeel1* createLookAndFeel()
{
    // Pairs with destroyLookAndFeel; the constructor already makes the new instance the process
    // default.
    return new LookAndFeel1();
}

void destroyLookAndFeel (LookAndFeel1* look)
{
    // The destructor hands the process default to the newest remaining instance.
    delete look;
}

void applyBuiltInTheme (LookAndFeel1& look, const juce::String& name)
{
    // Only the exact name Light picks the light document; any other name loads the dark one.
    const bool light = name == "Light";
    look.loadThemeXml (light ? juce::String::fromUTF8 (ZelkBinaryData::Light_xml, ZelkBinaryData::Light_xmlSize)
                             : juce::String::fromUTF8 (ZelkBinaryData::Dark_xml, ZelkBinaryData::Dark_xmlSize));
    // Overrides the name read from the document, so the cache keys follow the name passed in.
    look.themeName = name;
    // Loading alone only stores the colours; this call pushes them to the framework and makes this
    // instance the default.
    look.applyTheme();
}
