// The plug-in state: whatever bytes a host or a project file hands back must load without a
// fault, as the framework's reader with every check in front of it reads them, play, and save a
// document that loads back to itself.

#include "FuzzEnvironment.h"
#include "unit/SongDescription.h"
#include "unit/Workload.h"
#include "core/util/XmlInput.h"

namespace
{
    constexpr int blockSize = 2048;
    constexpr int stoppedBlocks = 4;
    /** At 300 bpm, more than one pass through a 16-step pattern, so chains advance. */
    constexpr int playingBlocks = 32;
    constexpr double hostTempo = 300.0;

    /** A chord, and a low key where songs tend to keep their triggers. */
    constexpr int heldKeys[] = { 36, 60, 64, 67 };

    /** Without a host the keys are pressed in the first block; with one, the host advances. */
    void processBlocks (ZelkAudioProcessor& processor, int count, PlayingHost* host)
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; block < count; ++block)
        {
            midi.clear();

            if (host == nullptr && block == 0)
                for (const auto key : heldKeys)
                    midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);

            processor.processBlock (audio, midi);

            for (const auto metadata : midi)
                FuzzEnvironment::check (juce::isPositiveAndBelow (metadata.samplePosition, blockSize),
                                        "every outgoing event lies inside its block");

            if (host != nullptr)
                host->samplesPlayed += blockSize;
        }
    }

    /** Two models of their own, without a processor whose parameters would write values back into
        their songs, that read every input: one as the state restore reads it, one through the
        framework's reader with every check in front of it. Built once, on the message thread, as
        the environment's processor is, and put back to a fresh song after each input. */
    struct Readers
    {
        Readers()
        {
            const AppSettings::SongLock lock (plain);
            plain.song.writeDocument (fresh);
        }

        void readFresh()
        {
            for (auto* model : { &plain, &framework })
                model->song.readFromXmlText (fresh.getData(), fresh.getSize());
        }

        AppSettings plain, framework;
        juce::MemoryBlock fresh;
    };

    juce::MemoryBlock stateOf (ZelkAudioProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& environment = FuzzEnvironment::get();
    auto& processor = environment.getProcessor();
    processor.setRateAndBufferSizeDetails (48000.0, blockSize);
    processor.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));

    // The restore reads its own plain documents without the framework's reader: whatever it read
    // must be what that reader gives.
    static Readers readers;
    const auto text = juce::MemoryInputStream (data, size, false).readEntireStreamAsString();
    readers.plain.song.readFromXmlText (data, size);
    readers.framework.song.readFromXml (XmlInput::parse (text).get());
    FuzzEnvironment::check (describeSong (readers.plain, &text) == describeSong (readers.framework, &text),
                            "the state reads as the framework's reader reads it");
    readers.readFresh();

    processBlocks (processor, stoppedBlocks, nullptr);

    PlayingHost host (hostTempo);
    processor.setPlayHead (&host);
    processBlocks (processor, playingBlocks, &host);
    processor.setPlayHead (nullptr);

    const auto saved = stateOf (processor);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    FuzzEnvironment::check (stateOf (processor) == saved, "a saved state loads back to the same state");

    environment.restoreProcessor();
    return 0;
}
