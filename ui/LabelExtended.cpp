/*
 * Repaints a LabelExtended on hover, and sets up a label beside a control with neither taking the
 * keyboard focus.
 */
#include "ui/LabelExtended.h"

void LabelExtended::mouseEnter (const juce::MouseEvent&)
{
    repaintForHover();
}

void LabelExtended::mouseExit (const juce::MouseEvent&)
{
    repaintForHover();
}

void LabelExtended::repaintForHover()
{
    if (hoverFeedback)
        repaint();
}

void setUpLabel (juce::Component& owner, LabelExtended& label, const juce::String& text,
                 juce::Component* attachTo, double factor)
{
    label.setText (text, juce::dontSendNotification);
    label.attachToComponent (attachTo, true);
    label.setWantsKeyboardFocus (false);

    if (attachTo != nullptr)
        attachTo->setWantsKeyboardFocus (false);

    // A factor at or below -1 leaves the font height untied; 0.5 on a 30-pixel label gives a
    // 15-pixel font.
    if (factor > -1.0)
    {
        label.hasFontHeight = true;
        label.fontHeightFactor = factor;
    }

    owner.addAndMakeVisible (label);
}
