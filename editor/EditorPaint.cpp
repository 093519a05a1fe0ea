#include "editor/ZelkAudioProcessorEditor.h"
#include "core/plugin/AppSettings.h"
#include "ui/LookAndFeel1.h"

void ZelkAudioProcessorEditor::paint (juce::Graphics& g)
{
    auto& lf = *lookAndFeel;
    const auto sx = lf.getWidthScale();
    const auto sy = lf.getHeightScale();

    if (isResizing)
    {
        // A live resize paints cheaply until the mouse lets go (see endLiveResize).
        g.fillAll (lf.bg1);
    }
    else
    {
        lf.drawEditorBackground (g, *this, lf.backgroundCache);

        // The slot panel frames the eight value labels; the tab frame lies below the tab bar.
        lf.drawSunkenPanel (g, { 305, 115, 410, 30 }, true, 3.0f);

        const auto frameX = (int) (5.0f * sx);
        const auto frameY = (int) (5.0f * sy);
        const auto frame = juce::Rectangle<int>::leftTopRightBottom (tabs.getX() - frameX,
                                                                     tabs.getY() + ArpTabbedComponent::tabBarDepth,
                                                                     tabs.getRight() + frameX,
                                                                     tabs.getBottom() + frameY);
        lf.drawSunkenPanel (g, frame, false, 2.0f);

        // The status panel covers the logo's corner.
        if (! settings->debugShowInfo)
            lf.drawLogo (g, lf.logoCache, ! settings->runSwitch.load());
    }

    g.setColour (lf.controlBg);
    g.fillRoundedRectangle (375.0f * sx, 14.0f * sy, 305.0f * sx, 21.0f * sy, 5.0f);
}
