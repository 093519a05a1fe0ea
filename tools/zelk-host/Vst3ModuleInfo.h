#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <optional>
#include <vector>

/** What a VST3 module's factory reports about itself and its classes, read straight from the
    factory (GetPluginFactory, IPluginFactory2::getClassInfo2) rather than through JUCE's
    PluginDescription, which drops most of it. */
class Vst3ModuleInfo
{
public:
    struct FactoryInfo
    {
        juce::String vendor, url, email;
        int flags = 0;
    };

    struct ClassInfo
    {
        std::array<juce::uint8, 16> classId {};
        juce::String category, name, subCategories, vendor, version, sdkVersion;

        /** The 16 bytes of the class ID as 32 upper-case hexadecimal digits, in memory order. */
        juce::String getClassIdText() const;
    };

    /** Loads the bundle's module for as long as it takes to read its factory. On failure the
        result is empty and error says why. */
    static std::optional<Vst3ModuleInfo> read (const juce::File& bundle, juce::String& error);

    /** Where a bundle keeps its module for this machine: Contents/<machine>-linux/<name>.so. */
    static juce::File findModuleBinary (const juce::File& bundle);

    FactoryInfo factory;
    std::vector<ClassInfo> classes;
};
