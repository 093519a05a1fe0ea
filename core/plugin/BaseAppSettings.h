#pragma once

#include <juce_core/juce_core.h>
#include <memory>

class LookAndFeel1;

/** The look-and-feel lives with the widgets; the model root owns one through these three, which
    are defined beside it, so that the core needs nothing of the widget layer. */
LookAndFeel1* createLookAndFeel();
void destroyLookAndFeel (LookAndFeel1*);
/** Loads the built-in "Light" theme for exactly that name and "Dark" for any other, keeps the
    requested name in the look-and-feel and applies it. */
void applyBuiltInTheme (LookAndFeel1&, const juce::String& name);

/** The part of the model root that the table and widget layer needs: the theme and the
    look-and-feel. */
class BaseAppSettings
{
public:
    BaseAppSettings();
    virtual ~BaseAppSettings();

    /** Reads the settings file; the base has none. */
    virtual bool load (bool onlyIfChanged);

    /** Keeps the requested name in themeName and applies the built-in theme it names. */
    void setTheme (const juce::String& name);

    juce::String themeName { "Default" };

private:
    struct LookAndFeelDeleter
    {
        void operator() (LookAndFeel1* look) const { destroyLookAndFeel (look); }
    };

    std::unique_ptr<LookAndFeel1, LookAndFeelDeleter> ownedLookAndFeel { createLookAndFeel() };

public:
    LookAndFeel1& lookAndFeel { *ownedLookAndFeel };

private:
    JUCE_DECLARE_NON_COPYABLE (BaseAppSettings)
};
