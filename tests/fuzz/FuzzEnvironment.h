#pragma once

#include "unit/TestSupport.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include <juce_events/juce_events.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

/** libFuzzer's entry point, which each target defines. */
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

/** What every fuzz target needs before its first input, for the whole run: the framework
    initialised, as inside a host, HOME in a private temporary folder, so that no input ever
    reaches the user's own settings file, and one processor.

    The processor is built once, on this thread, the message thread: building one costs far more
    than an input. Each input leaves it as it found it (restoreProcessor), so every input meets
    the same processor and what it allocates it frees, as libFuzzer's leak check expects. */
class FuzzEnvironment
{
public:
    static FuzzEnvironment& get()
    {
        static FuzzEnvironment environment;
        return environment;
    }

    juce::File getSettingsFile() const    { return home.getSettingsFile(); }

    ZelkAudioProcessor& getProcessor()    { return *processor; }

    /** Puts the processor back as it was built: every key up, the run switch off and on again
        (the engine forgets every held, pending and scheduled note and restarts its clock), no
        play head, and the fresh song with its song-wide values, which a state that is no song
        would leave as they were. Settings the file holds stay as the last load left them. */
    void restoreProcessor()
    {
        auto& model = processor->getAppSettings();
        processor->setPlayHead (nullptr);

        juce::AudioBuffer<float> audio (2, 1);
        juce::MidiBuffer midi;

        for (const auto& key : model.engine.pressedKeys)
            midi.addEvent (juce::MidiMessage::noteOff (1, key.getNoteNumber()), 0);

        processor->processBlock (audio, midi);

        for (const auto on : { false, true })
        {
            model.runSwitch = on;
            midi.clear();
            processor->processBlock (audio, midi);
        }

        processor->setStateInformation (freshState.getData(), (int) freshState.getSize());
    }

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
        processor = std::make_unique<ZelkAudioProcessor>();
        processor->getStateInformation (freshState);
    }

    juce::ScopedJuceInitialiser_GUI framework;
    ScopedTemporaryHome home;
    std::unique_ptr<ZelkAudioProcessor> processor;
    juce::MemoryBlock freshState;

    JUCE_DECLARE_NON_COPYABLE (FuzzEnvironment)
};
