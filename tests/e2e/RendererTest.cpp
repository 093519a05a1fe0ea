#include "ZelkPluginTest.h"

// The play head that the renderer sets before each block, read back after the block: what the
// hosted plug-in was shown.

namespace
{
    struct ExpectedPosition
    {
        juce::int64 timeInSamples;
        std::optional<double> ppq;   // also stands for tempo and bar start: all or none
    };

    struct TransportCase
    {
        const char* name;
        Timeline timeline;
        std::vector<ExpectedPosition> positions;   // one per block of 12000 samples (half a beat at 120 bpm)
        bool hasPosition = true;
    };

    void PrintTo (const TransportCase& c, std::ostream* os)    { *os << c.name; }

    Timeline makeTimeline (bool playing, double startPpq = 0.0,
                           std::optional<juce::AudioPlayHead::LoopPoints> loop = std::nullopt,
                           Timeline::PositionReport report = Timeline::PositionReport::full)
    {
        Timeline timeline;
        timeline.playing = playing;
        timeline.startPpq = startPpq;
        timeline.loop = loop;
        timeline.report = report;
        return timeline;
    }

    std::optional<double> toStd (const juce::Optional<double>& value)
    {
        return value.hasValue() ? std::optional<double> (*value) : std::nullopt;
    }

    class Transport : public ZelkPluginTest,
                      public testing::WithParamInterface<TransportCase> {};
}

TEST_P (Transport, playHeadFollowsTheTimelineBlockByBlock)
{
    const auto& c = GetParam();
    auto renderer = createRenderer (c.timeline, BlockPlan::fixed (12000));

    for (const auto& expected : c.positions)
    {
        renderer->renderNextBlock();
        const auto position = renderer->getPlayHead().getPosition();

        if (! c.hasPosition)
        {
            EXPECT_FALSE (position.hasValue());
            continue;
        }

        ASSERT_TRUE (position.hasValue());
        EXPECT_EQ (position->getTimeInSamples(), expected.timeInSamples);
        EXPECT_EQ (position->getIsPlaying(), c.timeline.playing);
        EXPECT_EQ (position->getIsLooping(), c.timeline.loop.has_value());
        EXPECT_EQ (toStd (position->getPpqPosition()), expected.ppq);
        EXPECT_EQ (position->getBpm().hasValue(), expected.ppq.has_value());

        if (expected.ppq.has_value())
        {
            EXPECT_EQ (*position->getBpm(), 120.0);
            EXPECT_EQ (*position->getPpqPositionOfLastBarStart(), std::floor (*expected.ppq / 4.0) * 4.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Timelines, Transport, testing::Values (
    TransportCase { "playing", makeTimeline (true), { { 0, 0.0 }, { 12000, 0.5 }, { 24000, 1.0 }, { 36000, 1.5 } } },
    TransportCase { "stopped", makeTimeline (false, 1.0), { { 24000, 1.0 }, { 24000, 1.0 }, { 24000, 1.0 } } },
    TransportCase { "fromBarTwoBeatThree", makeTimeline (true, 6.0), { { 144000, 6.0 }, { 156000, 6.5 } } },
    TransportCase { "looping", makeTimeline (true, 0.0, juce::AudioPlayHead::LoopPoints { 0.0, 1.0 }),
                    { { 0, 0.0 }, { 12000, 0.5 }, { 0, 0.0 }, { 12000, 0.5 }, { 0, 0.0 } } },
    TransportCase { "withoutTempo", makeTimeline (true, 0.0, std::nullopt, Timeline::PositionReport::withoutTempo),
                    { { 0, std::nullopt }, { 12000, std::nullopt } } },
    TransportCase { "noPosition", makeTimeline (true, 0.0, std::nullopt, Timeline::PositionReport::none),
                    { { 0, std::nullopt }, { 0, std::nullopt } }, false }),
    [] (const testing::TestParamInfo<TransportCase>& testCase) { return std::string (testCase.param.name); });

using RendererSteps = ZelkPluginTest;

TEST_F (RendererSteps, aSampleRateChangeBetweenBlocksKeepsTheMusicalPositionAndTheEventTimes)
{
    auto renderer = createRenderer (Timeline(), BlockPlan::fixed (12000));
    renderer->addInput (juce::MidiMessage::aftertouchChange (1, 60, 1), 30005);

    renderer->renderNextBlock();
    renderer->renderNextBlock();
    renderer->changeSampleRate (96000.0);
    renderer->renderNextBlock();

    const auto position = renderer->getPlayHead().getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_EQ (*position->getPpqPosition(), 1.0);
    EXPECT_EQ (*position->getTimeInSamples(), 48000);
    EXPECT_EQ (instance().getSampleRate(), 96000.0);

    ASSERT_EQ (renderer->getOutput().size(), 1u);
    EXPECT_EQ (renderer->getOutput()[0].samplePosition, 30005);
}

TEST_F (RendererSteps, renderUntilCutsTheLastBlockAndCallsBackBeforeEachBlock)
{
    auto renderer = createRenderer (Timeline(), BlockPlan::cycle ({ 100, 0, 37 }));
    std::vector<juce::int64> starts;
    std::vector<int> sizes;

    renderer->renderUntil (250, [&] (Renderer& r, const Renderer::Block& block)
    {
        EXPECT_EQ (r.getRenderedSamples(), block.startSample);
        starts.push_back (block.startSample);
        sizes.push_back (block.numSamples);
    });

    EXPECT_EQ (starts, (std::vector<juce::int64> { 0, 100, 100, 137, 237, 237 }));
    EXPECT_EQ (sizes, (std::vector<int> { 100, 0, 37, 100, 0, 13 }));
    EXPECT_EQ (renderer->getRenderedSamples(), 250);
}

TEST (BlockPlanRules, aPlanThatCannotMoveOnIsRefused)
{
    EXPECT_THROW (BlockPlan::fixed (0), std::invalid_argument);
    EXPECT_THROW (BlockPlan::cycle ({}), std::invalid_argument);
    EXPECT_THROW (BlockPlan::cycle ({ 0, 0 }), std::invalid_argument);
    EXPECT_THROW (BlockPlan::cycle ({ 64, -1 }), std::invalid_argument);
    EXPECT_NO_THROW (BlockPlan::cycle ({ 0, 1 }));
}
