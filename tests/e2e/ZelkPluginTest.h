#pragma once

#include "zelk-host/HostedPlugin.h"
#include "zelk-host/Renderer.h"
#include <gtest/gtest.h>

/** A fixture that loads a fresh instance of the built bundle for each test, through JUCE's VST3
    hosting, as a host would. */
class ZelkPluginTest : public testing::Test
{
public:
    /** The bundle that this build produced. */
    static juce::File bundle();

    /** The plug-in's own parameter IDs, in declaration order. */
    static const juce::StringArray& ownParameterIds();

protected:
    void SetUp() override;

    HostedPlugin& plugin()                        { return *hosted; }
    juce::AudioPluginInstance& instance()         { return hosted->getInstance(); }

    /** A renderer on this test's instance, prepared. */
    std::unique_ptr<Renderer> createRenderer (const Timeline& timeline, const BlockPlan& plan);

    std::unique_ptr<HostedPlugin> hosted;
};

/** A text, such as a song document, as the bytes of a plug-in state. */
inline juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}
