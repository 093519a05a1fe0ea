#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <optional>
#include <vector>

/** One instance of a VST3 bundle, loaded through JUCE's VST3 hosting, and what a host can learn
    about it through the hosted instance.

    JUCE's VST3 wrapper exposes more parameters than the plug-in declares: a bypass parameter
    (VST3 ID 'byps'), a program parameter ('prst') when the plug-in reports more than one program
    when it is set up, and 16 x 130 MIDI-controller parameters (IDs from 'mdm\0' on) that carry
    controllers, pitch bend and channel pressure. The plug-in's own parameters have the ID that
    the wrapper derives from their string ID (vst3ParameterIdFor). */
class HostedPlugin
{
public:
    enum class ParameterKind
    {
        own,              // declared by the plug-in
        bypass,           // added by the wrapper
        program,          // added by the wrapper
        midiController    // added by the wrapper, carries MIDI controller input
    };

    struct ParameterInfo
    {
        int index = 0;
        juce::String id;             // the VST3 parameter ID in decimal, as the host reports it
        ParameterKind kind = ParameterKind::own;
        juce::String name;
        float defaultValue = 0.0f;   // normalised
        juce::String defaultText;
        int numSteps = 0;
        bool discrete = false;
        bool automatable = false;
        juce::String minimumText, maximumText;
        juce::StringArray valueTexts;   // every value of a discrete parameter with few steps
    };

    struct BusInfo
    {
        juce::String name;
        juce::AudioChannelSet defaultLayout;
        juce::Array<juce::AudioChannelSet> supportedLayouts;   // of the usual layouts up to 7.1
    };

    /** Loads the bundle's first plug-in class. On failure the result is null and error says why. */
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, juce::String& error,
                                               double sampleRate = 48000.0, int blockSize = 512);

    ~HostedPlugin();

    juce::AudioPluginInstance& getInstance() noexcept    { return *instance; }

    /** The VST3 parameter ID that JUCE's wrapper gives a parameter with this string ID, in the
        decimal form that a hosted parameter's getParameterID() returns. */
    static juce::String vst3ParameterIdFor (const juce::String& pluginParameterId);
    static ParameterKind kindOfVst3ParameterId (juce::uint32 vst3ParameterId) noexcept;

    /** The hosted parameter for one of the plug-in's own string IDs, or null. */
    juce::AudioProcessorParameter* findParameter (const juce::String& pluginParameterId) const;
    std::vector<ParameterInfo> describeParameters() const;
    /** Asks the plug-in which layouts it takes; only while it is not prepared. */
    std::vector<BusInfo> describeBuses (bool isInput);

    /** Feeds a plug-in state (for a song, its XML text) through setStateInformation. */
    void setPluginState (const juce::MemoryBlock& pluginState);
    /** The plug-in's own state from getStateInformation, without the wrapper's additions. */
    std::optional<juce::MemoryBlock> getPluginState();

private:
    HostedPlugin() = default;

    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> instance;

    JUCE_DECLARE_NON_COPYABLE (HostedPlugin)
};
