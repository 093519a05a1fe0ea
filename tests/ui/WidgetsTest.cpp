/*
 * Tests the slider, label and text-editor extensions against the look-and-feel. It covers
 * SliderExtended's text for -1, the value box and the editor it opens, setUpLabel's attachment
 * rules, and how LabelExtended draws and repaints. Most tests build a ValueSlider so the slider's
 * text box comes from the theme held by a ThemedSettings. Tests that need real editing put the
 * slider in a DesktopWindow and pump messages until the change arrives. Drawing is checked by
 * rendering into an image and searching its pixels for a colour within a tolerance. Repaints are
 * counted through a cached component image that the label hands each repaint to.
 */
#include "DesktopSupport.h"
#include "UiTestSupport.h"
#include "ui/CenteredEditableLabel.h"
#include "ui/CenteredTextEditor.h"
#include "ui/LabelExtended.h"
#include "ui/SliderExtended.h"

namespace
{
    /** A value slider as the editor has one: -1 ("OFF") to 127 with its look-and-feel's box. */
    struct ValueSlider
    {
        // Style defaults to IncDecButtons. The text box sits on the left, is editable and is 60 by
        // 20. The range -1 to 127 in whole steps makes -1 the lowest value, the one the slider
        // shows as OFF.
        explicit ValueSlider (LookAndFeel1& lf, juce::Slider::SliderStyle style = juce::Slider::IncDecButtons)
        {
            // The text box is made by the slider's look-and-feel, so the box that textBox() finds
            // is the theme's own kind.
            slider.setLookAndFeel (&lf);
            slider.setSliderStyle (style);
            slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 60, 20);
            slider.setRange (-1.0, 127.0, 1.0);
            slider.setBounds (0, 0, 120, 20);
        }

        // Clears the slider's pointer to the caller's look-and-feel before the slider member is
        // destroyed.
        ~ValueSlider()    { slider.setLookAndFeel (nullptr); }

        // Returns the first Label among the slider's children, which is the value box. Returns
        // null when the style has no box or none has been made.
        juce::Label* textBox() const
        {
            for (auto* child : slider.getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    return label;

            return nullptr;
        }

        SliderExtended slider;
    };

    // The Return key that the editing tests send to commit typed text.
    juce::KeyPress returnKey()    { return juce::KeyPress (juce::KeyPress::returnKey); }
}

//==============================================================================
TEST (SliderExtended, minusOneReadsOffBothWays)
{
    // With the range starting at -2, both -1 and -2 are in range, so the test can tell the value
    // shown as OFF apart from an ordinary negative number.
    SliderExtended slider;
    slider.setRange (-2.0, 127.0, 1.0);

    // Only exactly -1 becomes "OFF"; -2 and every other value print as plain integers.
    const std::pair<double, const char*> toText[] = { { -1.0, "OFF" }, { -2.0, "-2" }, { 0.0, "0" }, { 64.0, "64" } };

    for (const auto& [value, text] : toText)
        EXPECT_EQ (slider.getTextFromValue (value), text) << value;

    // Text that starts with no number leaves the value, 64, as it is.
    slider.setValue (64.0);
    // The match is case-exact: "off" and "Off" keep 64 like any other text without a number. " +7"
    // still parses to 7, and "-1" reaches -1 as a plain number.
    const std::pair<const char*, double> fromText[] = { { "OFF", -1.0 }, { "off", 64.0 }, { "Off", 64.0 }, { "12", 12.0 },
                                                        { "-1", -1.0 }, { " +7", 7.0 }, { "", 64.0 }, { "-", 64.0 } };

    for (const auto& [text, value] : fromText)
        EXPECT_DOUBLE_EQ (slider.getValueFromText (text), value) << text;
}

TEST (SliderExtended, typingOffIntoTheValueBoxSwitchesTheValueOff)
{
    ThemedSettings settings ("Dark");
    ValueSlider value (settings.lookAndFeel);
    value.slider.setValue (64.0);
    // The slider is put in a desktop window so the label can open its editor and hand it the keys.
    DesktopWindow desktop (value.slider, settings.lookAndFeel);
    auto* box = value.textBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), "64");

    // Opens the editor as a click would, then commits with Return through the editor's own key
    // handling, the same path as typing.
    box->showEditor();
    auto* editor = box->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("OFF");
    editor->keyPressed (returnKey());
    // The value reaches the slider through the message loop, so messages are pumped until the
    // slider reads -1.
    pumpUntil ([&value] { return value.slider.getValue() == -1.0; });

    EXPECT_EQ (value.slider.getValue(), -1.0);
    // The box shows the value back through the slider's text conversion, so -1 reads as OFF.
    EXPECT_EQ (box->getText(), "OFF");
}

//==============================================================================
TEST (CenteredEditableLabel, theSliderValueBoxIsOneInTheBoldFontWithWhiteTextOnTheSlidersColour)
{
    ThemedSettings settings ("Light");
    auto& lf = settings.lookAndFeel;
    ValueSlider value (lf);
    // The box's editing background comes from the slider's background colour; gridVel is set here
    // so it can be matched below.
    value.slider.setColour (juce::Slider::backgroundColourId, lf.gridVel);
    // Changing the text-box style makes the slider build its box again, so the box inspected below
    // was made after the colour was set.
    value.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 20);

    auto* box = dynamic_cast<CenteredEditableLabel*> (value.textBox());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getFont().getTypefaceName(), lf.boldFont.getTypefaceName());
    // In the Light theme too, the text is white and the caret black.
    EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (box->findColour (juce::CaretComponent::caretColourId), juce::Colours::black);
    EXPECT_EQ (box->findColour (juce::Label::backgroundWhenEditingColourId), lf.gridVel);
}

TEST (CenteredEditableLabel, itsEditorSelectsTheWholeTextWhenOpenedMovedOrResized)
{
    ThemedSettings settings ("Dark");
    auto& lf = settings.lookAndFeel;
    ValueSlider value (lf);
    value.slider.setColour (juce::Slider::backgroundColourId, lf.gridGate);
    value.slider.setValue (100.0);
    DesktopWindow desktop (value.slider, lf);
    auto* box = value.textBox();
    ASSERT_NE (box, nullptr);

    box->showEditor();
    // The cast fails the test unless the box opens the look-and-feel's CenteredTextEditor.
    auto* editor = dynamic_cast<CenteredTextEditor*> (box->getCurrentTextEditor());
    ASSERT_NE (editor, nullptr);

    // Opening the editor selects all of "100", characters 0 to 3.
    EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, 3));
    EXPECT_EQ (editor->getJustificationType().getFlags(), juce::Justification::centred);
    EXPECT_EQ (editor->getFont().getTypefaceName(), lf.boldFont.getTypefaceName());
    // The font height follows the label's height rather than a fixed size.
    EXPECT_FLOAT_EQ (editor->getFont().getHeight(), (float) box->getHeight());
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), juce::Colours::white);
    EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), lf.gridGate);

    // Placing the caret clears the selection. A one-pixel move, and later a four-pixel widening,
    // each select the whole text again.
    editor->setCaretPosition (1);
    EXPECT_TRUE (editor->getHighlightedRegion().isEmpty());
    editor->setBounds (editor->getBounds().translated (0, 1));
    EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, 3));

    editor->setCaretPosition (2);
    editor->setSize (editor->getWidth() + 4, editor->getHeight());
    EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, 3));
}

//==============================================================================
TEST (SetUpLabel, attachesTheLabelTakesTheFocusAwayAndTiesTheFontHeightUnlessTheFactorIsMinusOne)
{
    // Each case is (factor, whether the font height is tied, the factor the label keeps). -1
    // leaves the height untied and stores 1. Both 0.5 and 0 are stored and tie the height, so 0 is
    // a real factor and does not switch the tie off.
    const std::tuple<double, bool, double> cases[] = { { -1.0, false, 1.0 }, { 0.5, true, 0.5 }, { 0.0, true, 0.0 } };

    for (const auto& [factor, tied, storedFactor] : cases)
    {
        // A first child is added so that finding the label last among the owner's children shows
        // it was appended, not merely the only child.
        juce::Component owner, first;
        juce::Slider control;
        owner.addAndMakeVisible (first);
        owner.addAndMakeVisible (control);
        LabelExtended label;
        setUpLabel (owner, label, "GATE", &control, factor);

        EXPECT_EQ (label.getText(), "GATE");
        EXPECT_EQ (label.getAttachedComponent(), &control);
        EXPECT_TRUE (label.isAttachedOnLeft());
        // setUpLabel clears keyboard focus on both the label and the control it attaches to.
        EXPECT_FALSE (label.getWantsKeyboardFocus());
        EXPECT_FALSE (control.getWantsKeyboardFocus());
        EXPECT_EQ (label.hasFontHeight, tied) << factor;
        EXPECT_EQ (label.fontHeightFactor, storedFactor) << factor;
        EXPECT_TRUE (label.isVisible());
        EXPECT_EQ (owner.getChildComponent (owner.getNumChildComponents() - 1), &label);
    }
}

TEST (SetUpLabel, withoutAComponentTheLabelStandsAlone)
{
    juce::Component owner;
    LabelExtended label;
    // With no control, the label still joins the owner but is attached to nothing.
    setUpLabel (owner, label, "LANE", nullptr, -1.0);

    EXPECT_EQ (label.getAttachedComponent(), nullptr);
    EXPECT_EQ (label.getParentComponent(), &owner);
    EXPECT_FALSE (label.hasFontHeight);
}

//==============================================================================
namespace
{
    // Scans the pixels row by row and stops at the first one that colourNear accepts at this
    // tolerance. An empty image finds nothing.
    bool containsColour (const juce::Image& image, juce::Colour colour, int tolerance = 2)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (colourNear (image.getPixelAt (x, y), colour, tolerance))
                    return true;

        return false;
    }

    // Paints the component and its children onto the background. lf is set only for the paint and
    // cleared afterwards, so the component is never left pointing at it.
    juce::Image snapshot (juce::Component& component, LookAndFeel1& lf, juce::Colour background)
    {
        return renderImage (component.getWidth(), component.getHeight(), background, [&] (juce::Graphics& g)
        {
            component.setLookAndFeel (&lf);
            component.paintEntireComponent (g, true);
            component.setLookAndFeel (nullptr);
        });
    }
}

TEST (LabelExtended, drawsInItsOwnTextColourElseTheThemesAndStyleThreeInItsBox)
{
    ThemedSettings settings ("Dark");
    auto& lf = settings.lookAndFeel;
    const juce::Colour background (0xFF000000), own (0xFF10E020);
    LabelExtended label;
    label.setText ("MW", juce::dontSendNotification);
    label.setBounds (0, 0, 120, 40);
    label.hasFontHeight = true;

    // Without its own colour the label draws in the theme's text colour.
    const auto themed = snapshot (label, lf, background);
    EXPECT_TRUE (containsColour (themed, lf.text));
    EXPECT_FALSE (containsColour (themed, own));

    label.textColour = own;
    label.hasTextColour = true;
    const auto owned = snapshot (label, lf, background);
    EXPECT_TRUE (containsColour (owned, own));
    EXPECT_FALSE (containsColour (owned, lf.text));

    // With style 3 the label draws a box. Pixel (2, 20) is at the left edge, halfway down the
    // 40-high label, inside the box and clear of the text. The text now takes the textColourId
    // colour rather than textColour, even though hasTextColour is still set.
    label.style = 3;
    label.setColour (juce::Label::textColourId, juce::Colour (0xFFE02010));
    const auto boxed = snapshot (label, lf, background);
    EXPECT_TRUE (colourNear (boxed.getPixelAt (2, 20), lf.controlBg));
    EXPECT_TRUE (containsColour (boxed, juce::Colour (0xFFE02010)));
    EXPECT_FALSE (containsColour (boxed, own));

    // Disabled, the box is filled with controlDisabled.
    label.setEnabled (false);
    EXPECT_TRUE (colourNear (snapshot (label, lf, background).getPixelAt (2, 20), lf.controlDisabled));

    // An own background overrides both controlBg and controlDisabled, even while the label is
    // still disabled.
    label.backgroundColour = juce::Colour (0xFF3050F0);
    label.hasBackground = true;
    EXPECT_TRUE (colourNear (snapshot (label, lf, background).getPixelAt (2, 20), label.backgroundColour));
}

TEST (LabelExtended, theTextBoxOfABarSliderDrawsNothing)
{
    ThemedSettings settings ("Light");
    ValueSlider value (settings.lookAndFeel, juce::Slider::LinearBar);
    value.slider.setValue (64.0);
    auto* box = value.textBox();
    ASSERT_NE (box, nullptr);
    // A zero-width box would make the pixel check below pass with no pixels, so a real size is
    // required first.
    ASSERT_GT (box->getWidth(), 0);

    const juce::Colour background (0xFF204060);
    const auto image = renderImage (box->getWidth(), box->getHeight(), background, [&] (juce::Graphics& g)
    {
        // Only drawLabel runs, not the whole slider, so any pixel off the background could only
        // come from the box.
        settings.lookAndFeel.drawLabel (g, *box);
    });

    // ASSERT stops at the first wrong pixel, so a failure reports one position rather than every
    // one.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y), background) << x << ", " << y;
}

//==============================================================================
namespace
{
    /** Counts the repaints its component asks for; a component with a cached image hands every
        repaint to it first. */
    struct RepaintCounter : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        // Whole and partial invalidations each count as one repaint.
        bool invalidateAll() override                          { ++repaints; return true; }
        bool invalidate (const juce::Rectangle<int>&) override { ++repaints; return true; }
        void releaseResources() override {}

        int repaints = 0;
    };

    // Builds an event at (5, 5) from the main mouse source, with no modifiers, no clicks and no
    // drag. The component is both the event component and the originator, and both times are now.
    juce::MouseEvent mouseEventFor (juce::Component& component)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &component, &component, now, { 5.0f, 5.0f }, now, 0, false };
    }
}

TEST (LabelExtended, repaintsOnMouseEnterAndExitOnlyWithHoverFeedback)
{
    for (const bool hover : { false, true })
    {
        LabelExtended label;
        label.hoverFeedback = hover;
        label.setBounds (0, 0, 100, 30);
        label.setVisible (true);
        // The label takes ownership of the counter, so the pointer stays valid while the label
        // lives and is not deleted here.
        auto* counter = new RepaintCounter();
        label.setCachedComponentImage (counter);
        // The count is reset after setup, so only the enter and exit below are counted.
        counter->repaints = 0;

        label.mouseEnter (mouseEventFor (label));
        // Without hover feedback neither call repaints; with it each call asks for exactly one
        // repaint.
        EXPECT_EQ (counter->repaints, hover ? 1 : 0) << "enter, hover " << hover;

        label.mouseExit (mouseEventFor (label));
        EXPECT_EQ (counter->repaints, hover ? 2 : 0) << "exit, hover " << hover;
    }
}
