#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The plug-in's look-and-feel, shared by every editor of one instance. */
class LookAndFeel1 : public juce::LookAndFeel_V4
{
public:
    LookAndFeel1() = default;
};
