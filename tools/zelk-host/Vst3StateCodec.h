#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <optional>

/** Converts between a plug-in's own state and the state that JUCE's VST3 host exchanges through a
    hosted instance's get/setStateInformation.

    The hosted instance does not hand over the plug-in's bytes: it writes an XML document
    "VST3PluginState" in JUCE's binary XML form, with the component state (IComponent::getState)
    base64-encoded in its "IComponent" child and the controller state in "IEditController". The
    component state of a JUCE plug-in is its own state followed by JUCE's private trailer: eight
    zero bytes, private data (the wrapper's bypass value), the private data's size as a 64-bit
    little-endian number and the text "JUCEPrivateData". */
class Vst3StateCodec
{
public:
    /** What setStateInformation of a hosted instance expects for the given plug-in state. An empty
        trailer is appended, so the plug-in reads exactly these bytes whatever they end with, and
        the wrapper's bypass value is left alone. */
    static juce::MemoryBlock wrapPluginState (const juce::MemoryBlock& pluginState);

    /** The plug-in's own state, without the trailer, from what getStateInformation of a hosted
        instance returned; nothing when it is not such a document or has no component state. */
    static std::optional<juce::MemoryBlock> unwrapPluginState (const juce::MemoryBlock& hostState);

    /** The component state without JUCE's trailer; state without a trailer comes back unchanged. */
    static juce::MemoryBlock removePrivateTrailer (const juce::MemoryBlock& componentState);

    static constexpr const char* documentTag = "VST3PluginState";
    static constexpr const char* componentTag = "IComponent";
    static constexpr const char* trailerMagic = "JUCEPrivateData";
};
