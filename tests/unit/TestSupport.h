#pragma once

#include "core/AppSettings.h"
#include <juce_core/juce_core.h>
#include <cstdlib>

/** Points an environment variable at a fresh temporary folder while it lives, then gives the
    variable back its earlier value (or unsets it) and deletes the folder. */
class ScopedTemporaryFolder
{
public:
    explicit ScopedTemporaryFolder (const char* variableName)
        : variable (variableName),
          hadPrevious (std::getenv (variableName) != nullptr),
          previous (hadPrevious ? std::getenv (variableName) : ""),
          folder (juce::File::createTempFile ("zelk-" + juce::String (variableName).toLowerCase()))
    {
        folder.createDirectory();
        pointAt (folder);
    }

    ~ScopedTemporaryFolder()
    {
        if (hadPrevious)
            setenv (variable.toRawUTF8(), previous.toRawUTF8(), 1);
        else
            unsetenv (variable.toRawUTF8());

        folder.deleteRecursively();
    }

    /** Points the variable somewhere else until this object dies. */
    void pointAt (const juce::File& target) const    { setenv (variable.toRawUTF8(), target.getFullPathName().toRawUTF8(), 1); }

    const juce::File& get() const    { return folder; }

private:
    juce::String variable;
    bool hadPrevious;
    juce::String previous;
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedTemporaryFolder)
};

/** Points HOME at a fresh temporary folder while it lives, so that the settings file of the
    model under test is private to the test, and starts the process-wide settings-file time
    afresh. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()     { AppSettings::processSettingsFileTime = 0; }
    ~ScopedTemporaryHome()    { AppSettings::processSettingsFileTime = 0; }

    /** Where the settings file lives for the instances built while this object lives. */
    juce::File getSettingsFile() const    { return home.get().getChildFile (".Zelk").getChildFile ("Zelk."); }

private:
    ScopedTemporaryFolder home { "HOME" };

    JUCE_DECLARE_NON_COPYABLE (ScopedTemporaryHome)
};

/** What a host reports while its transport plays at the tempo from the musical position. */
inline juce::AudioPlayHead::PositionInfo playingAt (double ppq, double bpm)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    info.setPpqPosition (ppq);
    info.setBpm (bpm);
    return info;
}

/** What a host reports while its transport stands still: a tempo and nothing else. */
inline juce::AudioPlayHead::PositionInfo stoppedWithTempo (double bpm)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    return info;
}
