#include "unit/ScopedTemporaryFolder.h"
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test runs with the framework initialised, as inside a host: the processor's settings
// file, timers and strings need it. Each process has a temporary folder of its own: the MIDI
// export writes a file of a fixed name there, and test processes run side by side.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const ScopedTemporaryFolder temporary ("TMPDIR");
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
