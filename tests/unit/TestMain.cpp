#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test runs with the framework initialised, as inside a host: the processor's settings
// file, timers and strings need it.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
