#pragma once

#include "unit/TestSupport.h"
#include <juce_events/juce_events.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

/** libFuzzer's entry point, which each target defines. */
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

/** What every fuzz target needs before its first input, for the whole run: the framework
    initialised, as inside a host, and HOME in a private temporary folder, so that no input ever
    reaches the user's own settings file. */
class FuzzEnvironment
{
public:
    static FuzzEnvironment& get()
    {
        static FuzzEnvironment environment;
        return environment;
    }

    juce::File getSettingsFile() const    { return home.getSettingsFile(); }

    /** A broken promise of the code under test: libFuzzer keeps the input that aborts. */
    static void check (bool condition, const char* promise)
    {
        if (condition)
            return;

        std::fprintf (stderr, "Broken: %s\n", promise);
        std::abort();
    }

private:
    /** libFuzzer ends the process through exit(), so this environment dies among the statics.
        The framework's list of objects to delete at shutdown is a static that comes to life
        with its first entry; making that entry here lets the list outlive the environment,
        whose framework shutdown still needs it. The framework deletes the entry itself. */
    struct ShutdownListAnchor : juce::DeletedAtShutdown {};

    FuzzEnvironment()
    {
        new ShutdownListAnchor();
    }

    juce::ScopedJuceInitialiser_GUI framework;
    ScopedTemporaryHome home;

    JUCE_DECLARE_NON_COPYABLE (FuzzEnvironment)
};
