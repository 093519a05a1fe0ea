#pragma once

#include "ui/LabelExtended.h"
#include "ui/LookAndFeel1.h"
#include "ui/SliderExtended.h"

/** Every widget variant and drawing of the look-and-feel on one page of the design size, laid
    out the way the editor lays out its children: design units scaled by the editor's size. */
class WidgetSheet : public juce::Component
{
public:
    explicit WidgetSheet (LookAndFeel1& owner);
    ~WidgetSheet() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    struct Led : juce::Component
    {
        Led (LookAndFeel1& owner, bool state) : lf (owner), on (state) {}
        void paint (juce::Graphics& g) override    { lf.drawLed (g, on, getHeight()); }
        LookAndFeel1& lf;
        bool on;
    };

    void paintGridCells (juce::Graphics& g);

    LookAndFeel1& lf;
    juce::TextButton settingsButton { "{X} SETTINGS" }, menuButton { "{Q}" }, closeButton { "{H}" },
                     plusButton { "+" }, minusButton { "-" }, playButton { "PLAY" }, holdButton { "{L} HOLD" },
                     exportButton { "{I} EXPORT" }, chainButton { "{k}" }, leftButton { "{S}" }, rightButton { "{V}" };
    juce::DrawableButton navButton { "PATTERNS", juce::DrawableButton::ImageRaw };
    juce::ToggleButton toggleOn { "LATCH" }, toggleOff { "REPEAT" };
    LabelExtended plainLabel, boldLabel, boxedLabel, colouredLabel, disabledLabel;
    juce::ComboBox combo;
    SliderExtended bar, value;
    juce::TabbedButtonBar tabs { juce::TabbedButtonBar::TabsAtTop };
    Led ledOn { lf, true }, ledOff { lf, false };

    JUCE_DECLARE_NON_COPYABLE (WidgetSheet)
};
