#include "ZelkPluginTest.h"
#include "zelk-host/EventFormatter.h"
#include <algorithm>

// Poly pressure, controllers and pitch bend are never consumed by the arpeggiator, whether it runs
// or not, so they must leave the plug-in as they came, at the same absolute sample positions.
// VST3 carries controllers and pitch bend as parameter changes: they reach the plug-in at the
// start of their block, with the last value of the block.

namespace
{
    constexpr juce::int64 renderLength = 6000;

    struct PassCase
    {
        const char* name;
        std::vector<int> blockSizes;
        bool playing;
        bool holdChord;
    };

    void PrintTo (const PassCase& c, std::ostream* os)    { *os << c.name; }

    class PassThrough : public ZelkPluginTest,
                        public testing::WithParamInterface<PassCase> {};

    /** The blocks that Renderer::renderUntil renders for these sizes and this length. */
    std::vector<Renderer::Block> plannedBlocks (const std::vector<int>& sizes, juce::int64 length)
    {
        std::vector<Renderer::Block> blocks;

        for (juce::int64 start = 0, index = 0; start < length; ++index)
        {
            const auto size = (int) juce::jmin ((juce::int64) sizes[(size_t) index % sizes.size()], length - start);
            blocks.push_back ({ index, start, size });
            start += size;
        }

        return blocks;
    }

    bool isPassedOnKind (const juce::MidiMessage& m)
    {
        return m.isAftertouch() || m.isPitchWheel() || m.isController();
    }

    /** The events of the kinds under test, as sorted text, so that a failure shows what differs;
        the order of events at the same sample is the wrapper's business, not the plug-in's. */
    std::vector<std::string> passedOnEvents (const std::vector<TimedMidiMessage>& events)
    {
        std::vector<std::string> result;

        for (const auto& event : events)
            if (isPassedOnKind (event.message))
                result.push_back (juce::String (event.samplePosition).paddedLeft ('0', 8).toStdString() + " "
                                  + EventFormatter::describeMessage (event.message).toStdString());

        std::sort (result.begin(), result.end());
        return result;
    }

    void holdChord (Renderer& renderer)
    {
        for (auto note : { 60, 64, 67 })
            renderer.addInput (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    }
}

TEST_P (PassThrough, pressureKeepsItsSampleAndControllersAndPitchBendTheirBlockStart)
{
    const auto& c = GetParam();

    std::vector<Renderer::Block> usable;

    for (const auto& block : plannedBlocks (c.blockSizes, renderLength))
        if (block.numSamples >= 3)
            usable.push_back (block);

    ASSERT_GE (usable.size(), 6u);
    const auto blockStart = [&] (size_t i) { return usable[i * usable.size() / 6].startSample; };
    const auto blockEnd = [&] (size_t i) { const auto& b = usable[i * usable.size() / 6]; return b.startSample + b.numSamples; };

    std::vector<TimedMidiMessage> input;

    for (size_t i = 0; i < 6; ++i)
    {
        const auto channel = (int) i + 1;
        input.push_back ({ juce::MidiMessage::aftertouchChange (channel, 60 + (int) i, 10 * (int) i + 5), blockStart (i) + 1 });
        input.push_back ({ juce::MidiMessage::aftertouchChange (channel, 72, 127), blockEnd (i) - 1 });
    }

    input.push_back ({ juce::MidiMessage::controllerEvent (1, 7, 100), blockStart (1) });
    input.push_back ({ juce::MidiMessage::controllerEvent (2, 10, 20), blockStart (2) });
    input.push_back ({ juce::MidiMessage::pitchWheel (3, 12000), blockStart (3) });
    input.push_back ({ juce::MidiMessage::controllerEvent (1, 7, 0), blockStart (4) });
    input.push_back ({ juce::MidiMessage::pitchWheel (3, 8192), blockStart (5) });
    input.push_back ({ juce::MidiMessage::controllerEvent (16, 1, 127), blockStart (5) });

    Timeline timeline;
    timeline.playing = c.playing;
    auto renderer = createRenderer (timeline, BlockPlan::cycle (c.blockSizes));

    if (c.holdChord)
        holdChord (*renderer);

    renderer->addInput (input);
    renderer->renderUntil (renderLength);

    EXPECT_EQ (passedOnEvents (renderer->getOutput()), passedOnEvents (input));
}

INSTANTIATE_TEST_SUITE_P (BlockPlans, PassThrough, testing::Values (
    PassCase { "fixed512Playing", { 512 }, true, false },
    PassCase { "fixed512Stopped", { 512 }, false, false },
    PassCase { "oddSizesWithEmptyBlocks", { 256, 0, 1, 511, 64, 0, 300 }, true, false },
    PassCase { "tinyBlocks", { 1, 7 }, true, false },
    PassCase { "fixed512WhileAChordIsHeld", { 512 }, true, true },
    PassCase { "oddSizesWhileAChordIsHeld", { 256, 0, 1, 511, 64, 0, 300 }, true, true }),
    [] (const testing::TestParamInfo<PassCase>& testCase) { return std::string (testCase.param.name); });

using ControllerTransport = ZelkPluginTest;

TEST_F (ControllerTransport, controllersInsideABlockArriveAtItsStartWithTheLastValueAndRepeatsStillArrive)
{
    auto renderer = createRenderer (Timeline(), BlockPlan::fixed (512));

    renderer->addInput ({ { juce::MidiMessage::controllerEvent (1, 7, 10), 1029 },
                          { juce::MidiMessage::pitchWheel (1, 3000), 1100 },
                          { juce::MidiMessage::aftertouchChange (1, 64, 33), 1101 },
                          { juce::MidiMessage::controllerEvent (1, 7, 90), 1124 },
                          { juce::MidiMessage::pitchWheel (1, 5000), 1200 },
                          { juce::MidiMessage::controllerEvent (1, 7, 90), 1600 },
                          { juce::MidiMessage::controllerEvent (1, 11, 127), 2048 },
                          { juce::MidiMessage::controllerEvent (1, 11, 127), 2560 } });
    renderer->renderUntil (3072);

    const std::vector<TimedMidiMessage> expected { { juce::MidiMessage::controllerEvent (1, 7, 90), 1024 },
                                                   { juce::MidiMessage::pitchWheel (1, 5000), 1024 },
                                                   { juce::MidiMessage::aftertouchChange (1, 64, 33), 1101 },
                                                   { juce::MidiMessage::controllerEvent (1, 7, 90), 1536 },
                                                   { juce::MidiMessage::controllerEvent (1, 11, 127), 2048 },
                                                   { juce::MidiMessage::controllerEvent (1, 11, 127), 2560 } };

    EXPECT_EQ (passedOnEvents (renderer->getOutput()), passedOnEvents (expected));
}
