#pragma once

#include "core/plugin/AppSettings.h"
#include "core/plugin/BlockMidiWriter.h"
#include <juce_audio_processors/juce_audio_processors.h>

/** The object the host instantiates: owns the model root, hands every block's MIDI to the live
    engine and writes back what it plays, presents the song's patterns as programs and stores the
    song as its state. */
class ZelkAudioProcessor : public juce::AudioProcessor,
                           private juce::AudioProcessorParameter::Listener
{
public:
    ZelkAudioProcessor();
    ~ZelkAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Writes one parameter's value into the current pattern or the song. */
    void applyParameterToPattern (juce::AudioProcessorParameter* parameter);
    /** Writes the current pattern's values and the song's hold mode into the seven parameters. */
    void updateParametersFromPattern();

    AppSettings& getAppSettings() noexcept    { return appSettings; }

    juce::AudioParameterBool* holdMode;
    juce::AudioParameterBool* moveNotesLeft;
    juce::AudioParameterChoice* notePriority;
    juce::AudioParameterChoice* notFound;
    juce::AudioParameterInt* steps;
    juce::AudioParameterInt* gateAdjust;
    juce::AudioParameterInt* shuffle;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    struct PushRegister;
    /** Whether a listener call is a push's own value coming back after the model changed; call
        with the engine lock held. */
    bool isStaleWriteBack (int parameterIndex);

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);
    void collectInputEvents (const juce::MidiBuffer& midi);

    AppSettings appSettings;
    EventList blockEvents;
    BlockInputRoom inputRoom;
    BlockMidiWriter outputWriter;
    std::unique_ptr<PushRegister> pushes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelkAudioProcessor)
};
