#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A one-line text editor with centred text that selects its whole text whenever it is moved
    or resized, which is what happens when a label opens it for editing. */
class CenteredTextEditor : public juce::TextEditor,
                           private juce::ComponentListener
{
public:
    explicit CenteredTextEditor (const juce::String& name);
    ~CenteredTextEditor() override;

private:
    void componentMovedOrResized (juce::Component& component, bool moved, bool resized) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CenteredTextEditor)
};
