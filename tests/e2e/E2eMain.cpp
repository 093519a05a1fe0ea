#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <cstdlib>

// Every test runs with the framework initialised, as inside a host, and with HOME in a fresh
// folder: the plug-in reads and writes its settings file under HOME, and a test must neither
// depend on the user's settings nor change them.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("zelk-e2e-home", {}, false);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI framework;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
