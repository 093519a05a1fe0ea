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

    /** Loads the built-in "Light" theme for exactly that name and "Dark" for any other, keeps
        the requested name in themeName and in the look-and-feel, and applies it. */
    void setTheme (const juce::String& name);

    juce::String themeName { "Default" };
    LookAndFeel1 lookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE (BaseAppSettings)
};
