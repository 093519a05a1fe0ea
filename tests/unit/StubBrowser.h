#pragma once

#include <juce_core/juce_core.h>
#include <cstdlib>

/** A browser starter in place of the desktop's: an "xdg-open" first on PATH, the stand-in program
    built beside the tests (StubBrowserMain.cpp). It writes what its process was started with
    into files beside it: the signal lines of its status, the files its descriptors hold, and last
    the arguments, one a line, moved into place whole, so that once the arguments are there the
    rest is too. PATH is given back at the end. */
struct StubBrowser
{
    StubBrowser()
    {
        folder.createDirectory();
        juce::File (ZELK_STUB_BROWSER).createSymbolicLink (folder.getChildFile ("xdg-open"), false);
        setenv ("PATH", (folder.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }

    ~StubBrowser()
    {
        setenv ("PATH", previousPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    /** The arguments of the start, none until it has written them. */
    juce::StringArray arguments() const
    {
        return opened.existsAsFile() ? juce::StringArray::fromLines (opened.loadFileAsString().trimEnd()) : juce::StringArray();
    }

    /** A line of the browser's status by its name ("SigIgn", "SigBlk"): a mask in hexadecimal. */
    juce::String signalMask (const juce::String& name) const
    {
        for (const auto& line : juce::StringArray::fromLines (folder.getChildFile ("xdg-open.signals").loadFileAsString()))
            if (line.upToFirstOccurrenceOf (":", false, false) == name)
                return line.fromFirstOccurrenceOf (":", false, false).trim();

        return "no line " + name;
    }

    /** What each of the browser's descriptors holds: a path, "pipe:[...]" and the like. */
    juce::StringArray descriptorTargets() const
    {
        return juce::StringArray::fromLines (folder.getChildFile ("xdg-open.descriptors").loadFileAsString().trimEnd());
    }

    const juce::String previousPath { juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin") };
    const juce::File folder { juce::File::createTempFile ("zelk-browser") };
    const juce::File opened { folder.getChildFile ("opened") };
};
