#include "unit/ScopedTemporaryFolder.h"
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test runs with the framework initialised, as inside a host, and with HOME in a fresh
// folder: the plug-in reads and writes its settings file under HOME, and a test must neither
// depend on the user's settings nor change them.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const ScopedTemporaryFolder home ("HOME");
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
