#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A label with a drawing style, optional own colours, a font height tied to its own height and
    hover feedback; LookAndFeel1::drawLabel reads its members. */
class LabelExtended : public juce::Label
{
public:
    LabelExtended() = default;

    /** Repaints while hover feedback is on, so the hover colour follows the mouse. */
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    /** 1 plain text in the display font, 2 plain text in the bold font, 3 text centred in a
        rounded box, 0 no text. */
    int style = 1;
    /** The held-note slot (0 to 7) the label shows, -1 for none. */
    int slotIndex = -1;
    /** Filled as a rounded rectangle behind the text while hasBackground is on; in style 3 it
        replaces the theme's box. */
    juce::Colour backgroundColour;
    bool hasBackground = false;
    /** Drawn instead of the theme's text colour while hasTextColour is on. */
    juce::Colour textColour;
    bool hasTextColour = false;
    /** With hasFontHeight the font height is int (label height * fontHeightFactor). */
    bool hasFontHeight = false;
    double fontHeightFactor = 1.0;
    /** Draws the text in the look-and-feel's hover colour while the mouse is over the label. */
    bool hoverFeedback = false;

private:
    void repaintForHover();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelExtended)
};

/** Sets the label's text without a notification, attaches it to the left of attachTo (when
    given), takes the keyboard focus from both, ties its font height to its height by factor
    unless factor is -1, and adds it visibly as the owner's last child. */
void setUpLabel (juce::Component& owner, LabelExtended& label, const juce::String& text,
                 juce::Component* attachTo, double factor);
