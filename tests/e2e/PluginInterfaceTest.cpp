#include "ZelkPluginTest.h"

namespace
{
    struct LayoutCase
    {
        // A maker rather than a set: a static channel set would outlive JUCE's leak detector.
        juce::AudioChannelSet (*makeOutput)();
        bool accepted;
    };

    void PrintTo (const LayoutCase& c, std::ostream* os)    { *os << c.makeOutput().getDescription(); }

    class OutputLayout : public ZelkPluginTest,
                         public testing::WithParamInterface<LayoutCase> {};

    struct ParameterCase
    {
        const char* id;
        const char* name;
        const char* defaultText;
        std::vector<juce::String> valueTexts;   // empty for the number parameters
    };

    void PrintTo (const ParameterCase& c, std::ostream* os)    { *os << c.id; }

    class OwnParameter : public ZelkPluginTest,
                         public testing::WithParamInterface<ParameterCase> {};

    HostedPlugin::ParameterInfo infoFor (const HostedPlugin& plugin, const juce::String& vst3Id)
    {
        for (const auto& info : plugin.describeParameters())
            if (info.id == vst3Id)
                return info;

        return {};
    }
}

using PluginInterface = ZelkPluginTest;

TEST_F (PluginInterface, hasNoInputBusAndOneStereoOutputBusNamedOutput)
{
    EXPECT_EQ (instance().getBusCount (true), 0);
    ASSERT_EQ (instance().getBusCount (false), 1);

    const auto* output = instance().getBus (false, 0);
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_EQ (output->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST_F (PluginInterface, acceptsAndProducesMidi)
{
    EXPECT_TRUE (instance().acceptsMidi());
    EXPECT_TRUE (instance().producesMidi());
}

TEST_P (OutputLayout, isAcceptedOnlyUpToTwoChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (GetParam().makeOutput());

    EXPECT_EQ (instance().checkBusesLayoutSupported (layout), GetParam().accepted)
        << GetParam().makeOutput().getDescription();
}

INSTANTIATE_TEST_SUITE_P (Layouts, OutputLayout, testing::Values (
    LayoutCase { &juce::AudioChannelSet::mono, true },
    LayoutCase { &juce::AudioChannelSet::stereo, true },
    LayoutCase { &juce::AudioChannelSet::createLCR, false },
    LayoutCase { &juce::AudioChannelSet::quadraphonic, false },
    LayoutCase { &juce::AudioChannelSet::create5point1, false }));

TEST_P (OwnParameter, existsUnderItsIdWithItsNameDefaultAndValues)
{
    const auto& c = GetParam();
    const auto vst3Id = HostedPlugin::vst3ParameterIdFor (c.id);

    ASSERT_NE (plugin().findParameter (c.id), nullptr) << c.id;

    const auto info = infoFor (plugin(), vst3Id);
    EXPECT_EQ (info.kind, HostedPlugin::ParameterKind::own);
    EXPECT_EQ (info.name, c.name);
    EXPECT_EQ (info.defaultText, c.defaultText);
    EXPECT_TRUE (info.automatable);

    if (! c.valueTexts.empty())
    {
        EXPECT_EQ (std::vector<juce::String> (info.valueTexts.begin(), info.valueTexts.end()), c.valueTexts);
    }
}

INSTANTIATE_TEST_SUITE_P (Parameters, OwnParameter, testing::Values (
    ParameterCase { "holdMode", "Hold mode", "Off", { "Off", "On" } },
    ParameterCase { "moveNotesLeft", "Move notes left", "On", { "Off", "On" } },
    ParameterCase { "notePriority", "Note priority", "Low to high", { "Low to high", "High to low", "Order pressed" } },
    ParameterCase { "notFound", "Not found", "Play as 1", { "Play as 1", "Prev pressed", "Cycle pressed", "Don't play" } },
    ParameterCase { "steps", "Steps", "16", {} },
    ParameterCase { "gateAdjust", "Gate adjust", "0", {} },
    ParameterCase { "shuffle", "Shuffle", "0", {} }),
    [] (const testing::TestParamInfo<ParameterCase>& testCase) { return std::string (testCase.param.id); });

TEST_F (PluginInterface, theOwnParametersAreExactlyTheSevenIdsBesideTheWrappersBypassAndControllers)
{
    juce::StringArray expectedIds;

    for (const auto& id : ownParameterIds())
        expectedIds.add (HostedPlugin::vst3ParameterIdFor (id));

    juce::StringArray ownIds;
    int bypass = 0, controllers = 0;

    for (const auto& info : plugin().describeParameters())
    {
        switch (info.kind)
        {
            case HostedPlugin::ParameterKind::own:              ownIds.add (info.id); break;
            case HostedPlugin::ParameterKind::bypass:           ++bypass; break;
            case HostedPlugin::ParameterKind::program:          break;
            case HostedPlugin::ParameterKind::midiController:   ++controllers; break;
        }
    }

    EXPECT_EQ (ownIds, expectedIds);
    EXPECT_EQ (bypass, 1);
    EXPECT_EQ (controllers, 16 * 130);
}

TEST_F (PluginInterface, audioOutputIsSilentWhileAChordPlays)
{
    // Four steps playing the held notes 1, 2 and 3 on the first three: at 48 kHz and 120 bpm a
    // step lasts 6000 samples, so two bars play the pattern eight times.
    plugin().setPluginState (bytesOf ("<zelk-song><pattern steps=\"4\">"
                                      "<row no=\"0\"><col no=\"0\" note=\"1\"/></row>"
                                      "<row no=\"1\"><col no=\"0\" note=\"2\"/></row>"
                                      "<row no=\"2\"><col no=\"0\" note=\"3\"/></row></pattern></zelk-song>"));
    Timeline timeline;
    auto renderer = createRenderer (timeline, BlockPlan::cycle ({ 512, 0, 1, 333 }));

    for (auto note : { 60, 64, 67 })
        renderer->addInput (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    const auto length = (juce::int64) (2 * timeline.samplesPerBar());
    renderer->renderUntil (length);

    std::vector<std::pair<juce::int64, int>> played, expected;

    for (const auto& event : renderer->getOutput())
        if (event.message.isNoteOn())
            played.emplace_back (event.samplePosition, event.message.getNoteNumber());

    for (juce::int64 cycle = 0; cycle < 8; ++cycle)
        for (const auto& [step, note] : { std::pair (0, 60), std::pair (1, 64), std::pair (2, 67) })
            expected.emplace_back (cycle * 24000 + step * 6000, note);

    EXPECT_EQ (renderer->getRenderedSamples(), length);
    EXPECT_EQ (played, expected);
    EXPECT_EQ (renderer->getOutputPeak(), 0.0f);
}
