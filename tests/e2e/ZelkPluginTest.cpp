/*
 * Supplies the fixture's pieces: the bundle path given by ZELK_VST3_BUNDLE, the plug-in's own
 * parameter IDs, a freshly loaded instance for each test and prepared renderers on it.
 */
#include "ZelkPluginTest.h"

juce::File ZelkPluginTest::bundle()
{
    return juce::File (ZELK_VST3_BUNDLE);
}

const juce::StringArray& ZelkPluginTest::ownParameterIds()
{
    // Built on first use and shared by every caller.
    static const juce::StringArray ids { "holdMode", "moveNotesLeft", "notePriority", "notFound",
                                         "steps", "gateAdjust", "shuffle" };
    return ids;
}

void ZelkPluginTest::SetUp()
{
    juce::String error;
    hosted = HostedPlugin::load (bundle(), error);
    // A failed assertion in SetUp skips the test body and prints the loader's message.
    ASSERT_NE (hosted, nullptr) << error;
}

std::unique_ptr<Renderer> ZelkPluginTest::createRenderer (const Timeline& timeline, const BlockPlan& plan)
{
    auto renderer = std::make_unique<Renderer> (instance(), timeline, plan);
    // Prepared here, so a test can render straight away.
    renderer->prepare();
    return renderer;
}
