#include "unit/ScopedTemporaryFolder.h"
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test runs with the framework initialised, as inside a host, and with HOME and the
// temporary folder fresh: the plug-in reads and writes its settings file under HOME, and a test
// must neither depend on the user's settings nor change them; its MIDI export writes a file of a
// fixed name in the temporary folder, and test processes run side by side.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const ScopedTemporaryFolder temporary ("TMPDIR");
    const ScopedTemporaryFolder home ("HOME");
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
