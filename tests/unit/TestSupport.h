#pragma once

#include "core/AppSettings.h"
#include <juce_core/juce_core.h>
#include <cstdlib>

/** Points HOME at a fresh temporary folder while it lives, so that the settings file of the
    model under test is private to the test, and starts the process-wide settings-file time
    afresh. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
        : previousHome (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : ""),
          folder (juce::File::createTempFile ("zelk-home"))
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        AppSettings::processSettingsFileTime = 0;
    }

    ~ScopedTemporaryHome()
    {
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        folder.deleteRecursively();
        AppSettings::processSettingsFileTime = 0;
    }

    /** Where the settings file lives for the instances built while this object lives. */
    juce::File getSettingsFile() const    { return folder.getChildFile (".Zelk").getChildFile ("Zelk."); }

private:
    juce::String previousHome;
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedTemporaryHome)
};
