#include "unit/TestSupport.h"
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// The benchmarks run with the framework initialised, as inside a host, and with a private
// settings folder, so that measuring never touches the user's own settings file.
int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    juce::ScopedJuceInitialiser_GUI framework;
    ScopedTemporaryHome home;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
