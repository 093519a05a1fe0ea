// The settings file is outside input: another version, another program or a damaged disk may
// have written it. Whatever it holds, loading it into a processor, naming notes, playing with the
// sustain pedal and saving must not fault, and a saved file loads back to the same values.

#include "FuzzEnvironment.h"

namespace
{
    constexpr int blockSize = 512;

    /** Notes pressed and released with the sustain pedal, whose meaning the settings choose. */
    void playWithThePedal (ZelkAudioProcessor& processor)
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        const std::pair<juce::MidiMessage, int> blocks[][2] = {
            { { juce::MidiMessage::controllerEvent (1, 64, 127), 0 }, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10 } },
            { { juce::MidiMessage::noteOff (1, 60), 0 }, { juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 20 } },
            { { juce::MidiMessage::controllerEvent (1, 64, 0), 0 }, { juce::MidiMessage::noteOff (1, 64), 30 } },
        };

        for (const auto& events : blocks)
        {
            juce::MidiBuffer midi;

            for (const auto& [message, position] : events)
                midi.addEvent (message, position);

            processor.processBlock (audio, midi);
        }
    }

    /** The values that the settings file holds, as one comparable text. */
    juce::String valuesOf (const AppSettings& s)
    {
        return juce::StringArray { juce::String ((int) s.checkForUpdates), juce::String ((int) s.gridNumbersFromZero),
                                   juce::String ((int) s.gridWrapping), juce::String ((int) s.gridWrappingChained),
                                   juce::String (s.middleC), juce::String (s.defaultVelocity),
                                   juce::String ((int) s.sendCCsWhileEditing.load()), juce::String ((int) s.useNumpad),
                                   juce::String ((int) s.focusGridOnMouseOver), juce::String (s.midiExportSteps),
                                   juce::String (s.windowWidth), juce::String (s.windowHeight), s.themeName,
                                   juce::String ((int) s.debugShowInfo), juce::String (s.sustainPedal.load()),
                                   juce::String ((int) s.openGL), s.serviceBaseUrl }
            .joinIntoString ("|");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& environment = FuzzEnvironment::get();
    const auto settingsFile = environment.getSettingsFile();
    settingsFile.getParentDirectory().createDirectory();
    settingsFile.replaceWithData (data, size);
    AppSettings::processSettingsFileTime = 0;

    // The processor reads the file as its constructor does.
    auto& processor = environment.getProcessor();
    processor.setRateAndBufferSizeDetails (48000.0, blockSize);
    auto& model = processor.getAppSettings();
    model.load (false);

    for (int note = -1; note < 128; ++note)
        model.getMidiNoteName (note, "-");

    playWithThePedal (processor);

    const auto loaded = valuesOf (model);
    model.save();
    model.load (false);
    FuzzEnvironment::check (valuesOf (model) == loaded, "a saved settings file loads back to the same values");

    environment.restoreProcessor();
    return 0;
}
