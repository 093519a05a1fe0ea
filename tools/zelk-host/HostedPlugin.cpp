/*
 * Loads a VST3 bundle through JUCE's hosting and answers questions about the resulting instance.
 * It reports the parameters, separating the plug-in's own from those JUCE's wrapper adds. It
 * reports the channel layouts each bus accepts, and the state with the wrapper's envelope removed.
 * Parameters are matched by the 32-bit VST3 ID the hosted parameter reports; for the plug-in's own
 * parameters, vst3ParameterIdFor derives it from the string ID. States pass through Vst3StateCodec
 * in both directions, so callers deal only in the plug-in's own bytes.
 */
#include "HostedPlugin.h"
#include "Vst3ModuleInfo.h"
#include "Vst3StateCodec.h"

namespace
{
    // The IDs JUCE's VST3 wrapper gives the parameters it adds.
    constexpr juce::uint32 bypassId = 0x62797073;                 // 'byps'
    constexpr juce::uint32 programId = 0x70727374;                // 'prst'
    constexpr juce::uint32 firstMidiControllerId = 0x6d636d00;    // 'mdm\0'
    // The controller parameters take the 2080 IDs from firstMidiControllerId on, and
    // kindOfVst3ParameterId tests against that half-open range.
    constexpr juce::uint32 numMidiControllerIds = 16 * 130;       // channels x (controllers, pressure, bend)

    // Listing every value of a discrete parameter stays readable up to this many values.
    constexpr int maximumListedValues = 32;

    // A parameter that is not a hosted VST3 parameter has no ID to read and gets 0, which
    // kindOfVst3ParameterId classes as own.
    juce::uint32 vst3IdOf (const juce::AudioProcessorParameter& parameter)
    {
        // The ID comes back as a decimal string and is parsed to an integer before being narrowed
        // to 32 bits.
        if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
            return (juce::uint32) hosted->getParameterID().getLargeIntValue();

        return 0;
    }

    HostedPlugin::ParameterInfo describe (const juce::AudioProcessorParameter& parameter, int index)
    {
        HostedPlugin::ParameterInfo info;
        const auto id = vst3IdOf (parameter);

        info.index = index;
        info.id = juce::String (id);
        info.kind = HostedPlugin::kindOfVst3ParameterId (id);
        info.name = parameter.getName (256);
        info.defaultValue = parameter.getDefaultValue();
        info.numSteps = parameter.getNumSteps();
        info.discrete = parameter.isDiscrete();
        info.automatable = parameter.isAutomatable();

        // Each text is a call into the plug-in; the wrapper's two thousand controller parameters
        // have none worth asking for.
        if (info.kind == HostedPlugin::ParameterKind::midiController)
            return info;

        info.defaultText = parameter.getText (info.defaultValue, 256);
        // The texts at normalised 0 and 1 show the parameter's span in the plug-in's own units.
        info.minimumText = parameter.getText (0.0f, 256);
        info.maximumText = parameter.getText (1.0f, 256);

        // Values are spread evenly over 0 to 1, so with 5 steps the texts are asked for at 0,
        // 0.25, 0.5, 0.75 and 1. The lower bound of two steps keeps the divisor above zero.
        if (info.discrete && info.numSteps > 1 && info.numSteps <= maximumListedValues)
            for (int step = 0; step < info.numSteps; ++step)
                info.valueTexts.add (parameter.getText ((float) step / (float) (info.numSteps - 1), 256));

        return info;
    }

    // The usual layouts from mono to 7.1, which describeBuses offers to each bus one at a time.
    juce::Array<juce::AudioChannelSet> candidateLayouts()
    {
        return { juce::AudioChannelSet::mono(),
                 juce::AudioChannelSet::stereo(),
                 juce::AudioChannelSet::createLCR(),
                 juce::AudioChannelSet::quadraphonic(),
                 juce::AudioChannelSet::create5point0(),
                 juce::AudioChannelSet::create5point1(),
                 juce::AudioChannelSet::create7point1() };
    }
}

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, juce::String& error,
                                                  double sampleRate, int blockSize)
{
    if (! bundle.isDirectory())
    {
        error = "No VST3 bundle at " + bundle.getFullPathName();
        return nullptr;
    }

    // Checked here because JUCE's scan only asserts when the module is missing.
    const auto binary = Vst3ModuleInfo::findModuleBinary (bundle);

    if (! binary.existsAsFile())
    {
        error = bundle.getFullPathName() + " has no module for this machine at " + binary.getFullPathName();
        return nullptr;
    }

    std::unique_ptr<HostedPlugin> plugin (new HostedPlugin());
    juce::OwnedArray<juce::PluginDescription> types;
    // The scan yields one description per plug-in class in the bundle, and only the first is
    // instantiated.
    plugin->format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = bundle.getFullPathName() + " holds no VST3 plug-in that can be loaded";
        return nullptr;
    }

    const auto& description = *types.getFirst();
    // JUCE may write its own message into error here, and the failure branch below keeps it.
    plugin->instance = plugin->format.createInstanceFromDescription (description, sampleRate, blockSize, error);

    if (plugin->instance == nullptr)
    {
        // The plug-in and bundle names come first, and any message JUCE left follows after a
        // colon.
        error = "Cannot create " + description.name + " from " + bundle.getFullPathName()
                + (error.isNotEmpty() ? ": " + error : juce::String());
        return nullptr;
    }

    return plugin;
}

HostedPlugin::~HostedPlugin() = default;

// The ID is returned as a decimal string so findParameter can compare it directly with what
// vst3IdOf reads from each hosted parameter.
juce::String HostedPlugin::vst3ParameterIdFor (const juce::String& pluginParameterId)
{
    // JUCE's wrapper hashes the string ID and clears the top bit, which some hosts read as a sign.
    return juce::String ((juce::uint32) pluginParameterId.hashCode() & 0x7fffffffu);
}

HostedPlugin::ParameterKind HostedPlugin::kindOfVst3ParameterId (juce::uint32 vst3ParameterId) noexcept
{
    if (vst3ParameterId == bypassId)
        return ParameterKind::bypass;

    if (vst3ParameterId == programId)
        return ParameterKind::program;

    // The range is half open, so firstMidiControllerId + 2080 is no longer a controller ID.
    if (vst3ParameterId >= firstMidiControllerId && vst3ParameterId < firstMidiControllerId + numMidiControllerIds)
        return ParameterKind::midiController;

    return ParameterKind::own;
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& pluginParameterId) const
{
    const auto wanted = vst3ParameterIdFor (pluginParameterId);

    // This is a linear search over all parameters in which the first match wins. A string ID whose
    // hash no hosted parameter carries gives null.
    for (auto* parameter : instance->getParameters())
        if (juce::String (vst3IdOf (*parameter)) == wanted)
            return parameter;

    return nullptr;
}

std::vector<HostedPlugin::ParameterInfo> HostedPlugin::describeParameters() const
{
    std::vector<ParameterInfo> result;
    const auto& parameters = instance->getParameters();

    for (int i = 0; i < parameters.size(); ++i)
        result.push_back (describe (*parameters[i], i));

    return result;
}

std::vector<HostedPlugin::BusInfo> HostedPlugin::describeBuses (bool isInput)
{
    std::vector<BusInfo> result;

    for (int busIndex = 0; busIndex < instance->getBusCount (isInput); ++busIndex)
    {
        const auto* bus = instance->getBus (isInput, busIndex);
        // The supported list starts empty and gathers each candidate layout the plug-in accepts
        // for this bus.
        BusInfo info { bus->getName(), bus->getDefaultLayout(), {} };

        for (const auto& layout : candidateLayouts())
        {
            // Each request starts from the current layout of all buses and changes only this bus.
            // The answer is therefore for this bus with the others as they stand, and the layout
            // is only asked about, not applied.
            auto request = instance->getBusesLayout();
            request.getChannelSet (isInput, busIndex) = layout;

            if (instance->checkBusesLayoutSupported (request))
                info.supportedLayouts.add (layout);
        }

        result.push_back (info);
    }

    return result;
}

void HostedPlugin::setPluginState (const juce::MemoryBlock& pluginState)
{
    // The plug-in's bytes are wrapped into the host-side form that setStateInformation expects,
    // which is the inverse of getPluginState.
    const auto hostState = Vst3StateCodec::wrapPluginState (pluginState);
    instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
}

std::optional<juce::MemoryBlock> HostedPlugin::getPluginState()
{
    juce::MemoryBlock hostState;
    instance->getStateInformation (hostState);
    // The whole host block is handed to the codec. When the codec returns no plug-in state,
    // callers get an empty optional rather than the raw block.
    return Vst3StateCodec::unwrapPluginState (hostState);
}
