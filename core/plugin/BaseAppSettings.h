#pragma once

#include "ui/LookAndFeel1.h"

/** The part of the model root that the table and widget layer needs: the theme and the
    look-and-feel. */
class BaseAppSettings
{
public:
    BaseAppSettings() = default;
    virtual ~BaseAppSettings() = default;

    /** Reads the settings file; the base has none. */
    virtual bool load (bool onlyIfChanged);

    juce::String themeName { "Default" };
    LookAndFeel1 lookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE (BaseAppSettings)
};
