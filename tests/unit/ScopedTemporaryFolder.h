#pragma once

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
