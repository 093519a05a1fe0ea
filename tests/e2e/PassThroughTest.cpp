#include "ZelkPluginTest.h"
#include "zelk-host/EventFormatter.h"
#include <algorithm>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

// Poly pressure, controllers and pitch bend are never consumed by the arpeggiator, whether it runs
// or not, so they must leave the plug-in as they came, at the same absolute sample positions.
// VST3 carries controllers and pitch bend as parameter changes, which the framework's VST3 hosting
// reports at the start of their block, with the last value of the block (see the end of this file).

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

//==============================================================================================
// Where controller messages that pass through are moved, and by whom. Through the framework's
// VST3 hosting, as a host built on it plays the plug-in, controllers, pitch bend and channel
// pressure come out at the start of their block, a program change at its own sample (the numbers
// of a report from such a host). The plug-in is not what moves them: handed the same messages at
// their samples through the VST3 interface itself, the bundle gives each back at its sample. The
// framework's hosting reports every parameter change, and so every controller, at sample 0 of its
// block, with the block's last value.
namespace
{
    std::vector<std::string> controllerEvents (const std::vector<TimedMidiMessage>& events)
    {
        std::vector<std::string> result;

        for (const auto& event : events)
            if (! event.message.isNoteOnOrOff())
                result.push_back (std::to_string (event.samplePosition) + " "
                                  + EventFormatter::describeMessage (event.message).toStdString());

        return result;
    }

    const std::vector<TimedMidiMessage> reportedInput {
        { juce::MidiMessage::pitchWheel (1, 12000), 2000 },
        { juce::MidiMessage::controllerEvent (1, 1, 64), 3333 },
        { juce::MidiMessage::programChange (1, 5), 5000 },
        { juce::MidiMessage::channelPressureChange (1, 100), 7000 } };
}

TEST_F (ControllerTransport, throughTheFrameworksHostingControllersMoveToTheirBlockStartAndAProgramChangeKeepsItsSample)
{
    auto renderer = createRenderer (Timeline(), BlockPlan::fixed (512));
    renderer->addInput (reportedInput);
    renderer->renderUntil (8192);

    const std::vector<TimedMidiMessage> expected { { juce::MidiMessage::pitchWheel (1, 12000), 1536 },
                                                   { juce::MidiMessage::controllerEvent (1, 1, 64), 3072 },
                                                   { juce::MidiMessage::programChange (1, 5), 5000 },
                                                   { juce::MidiMessage::channelPressureChange (1, 100), 6656 } };

    EXPECT_EQ (controllerEvents (renderer->getOutput()), controllerEvents (expected));
}

namespace
{
    using namespace Steinberg;

    /** One parameter's changes in a block, each at its own sample, as a host may send them. */
    class PointQueue final : public Vst::IParamValueQueue
    {
    public:
        PointQueue (Vst::ParamID parameter, int32 offset, Vst::ParamValue value) : id (parameter), point { offset, value } {}

        tresult PLUGIN_API queryInterface (const TUID, void** object) override    { *object = nullptr; return kNoInterface; }
        uint32 PLUGIN_API addRef() override                                         { return 1; }
        uint32 PLUGIN_API release() override                                        { return 1; }

        Vst::ParamID PLUGIN_API getParameterId() override    { return id; }
        int32 PLUGIN_API getPointCount() override            { return 1; }

        tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
        {
            if (index != 0)
                return kResultFalse;

            offset = point.first;
            value = point.second;
            return kResultTrue;
        }

        tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override    { return kResultFalse; }

    private:
        Vst::ParamID id;
        std::pair<int32, Vst::ParamValue> point;
    };

    class ParameterChanges final : public Vst::IParameterChanges
    {
    public:
        explicit ParameterChanges (std::vector<PointQueue>& changes) : queues (changes) {}

        tresult PLUGIN_API queryInterface (const TUID, void** object) override    { *object = nullptr; return kNoInterface; }
        uint32 PLUGIN_API addRef() override                                         { return 1; }
        uint32 PLUGIN_API release() override                                        { return 1; }

        int32 PLUGIN_API getParameterCount() override    { return (int32) queues.size(); }

        Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
        {
            return juce::isPositiveAndBelow (index, (int32) queues.size()) ? &queues[(size_t) index] : nullptr;
        }

        Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override    { return nullptr; }

    private:
        std::vector<PointQueue>& queues;
    };

    class EventList final : public Vst::IEventList
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID, void** object) override    { *object = nullptr; return kNoInterface; }
        uint32 PLUGIN_API addRef() override                                         { return 1; }
        uint32 PLUGIN_API release() override                                        { return 1; }

        int32 PLUGIN_API getEventCount() override    { return (int32) events.size(); }

        tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
        {
            if (! juce::isPositiveAndBelow (index, (int32) events.size()))
                return kResultFalse;

            e = events[(size_t) index];
            return kResultTrue;
        }

        tresult PLUGIN_API addEvent (Vst::Event& e) override    { events.push_back (e); return kResultTrue; }

        std::vector<Vst::Event> events;
    };

    /** The ID of the parameter through which the plug-in's wrapper takes a controller (0 to 127,
        or channel pressure or pitch bend) on a channel counted from 0. */
    Vst::ParamID controllerParameter (int channel, int controller)
    {
        return (Vst::ParamID) (0x6d636d00 + channel * Vst::kCountCtrlNumber + controller);
    }

    /** A controller-kind event that the plug-in sends the host, as "sample kind value". */
    std::string describeOutput (const Vst::Event& e)
    {
        const auto& cc = e.midiCCOut;
        const auto kind = cc.controlNumber == Vst::kPitchBend        ? std::string ("pitch bend")
                        : cc.controlNumber == Vst::kAfterTouch       ? std::string ("channel pressure")
                        : cc.controlNumber == Vst::kCtrlProgramChange ? std::string ("program change")
                                                                      : "controller " + std::to_string (cc.controlNumber);
        return std::to_string (e.sampleOffset) + " " + kind + " " + std::to_string (cc.value) + " " + std::to_string (cc.value2);
    }
}

TEST_F (ControllerTransport, handedOverAtTheirSamplesThePluginGivesEveryControllerBackAtItsSample)
{
    auto renderer = createRenderer (Timeline(), BlockPlan::fixed (512));
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override    { component = client.getIComponentPtr(); }
        Vst::IComponent* component = nullptr;
    } finder;

    instance().getExtensions (finder);
    auto* component = finder.component;
    ASSERT_NE (component, nullptr);

    Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)), kResultOk);

    // The reported messages, each in its block of 512 samples at its offset there.
    std::vector<PointQueue> queues { { controllerParameter (0, Vst::kPitchBend), 2000 - 1536, 12000.0 / 16384.0 },
                                     { controllerParameter (0, 1), 3333 - 3072, 64.0 / 128.0 },
                                     { controllerParameter (0, Vst::kAfterTouch), 7000 - 6656, 100.0 / 128.0 } };
    ParameterChanges changes (queues);

    EventList input, output;
    Vst::Event programChange {};
    programChange.type = Vst::Event::kLegacyMIDICCOutEvent;
    programChange.sampleOffset = 5000 - 4608;
    programChange.midiCCOut.controlNumber = Vst::kCtrlProgramChange;
    programChange.midiCCOut.value = 5;
    input.events.push_back (programChange);

    juce::AudioBuffer<float> audio (2, 512);
    float* channels[] { audio.getWritePointer (0), audio.getWritePointer (1) };
    Vst::AudioBusBuffers outputBus {};
    outputBus.numChannels = 2;
    outputBus.channelBuffers32 = channels;

    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = 512;
    data.numOutputs = 1;
    data.outputs = &outputBus;
    data.inputParameterChanges = &changes;
    data.inputEvents = &input;
    data.outputEvents = &output;

    EXPECT_EQ (processor->process (data), kResultTrue);
    processor->release();

    std::vector<std::string> given;

    for (const auto& e : output.events)
        if (e.type == Vst::Event::kLegacyMIDICCOutEvent)
            given.push_back (describeOutput (e));

    std::sort (given.begin(), given.end());
    EXPECT_EQ (given, (std::vector<std::string> { "261 controller 1 64 0", "344 channel pressure 100 0",
                                                  "392 program change 5 0", "464 pitch bend 96 93" }));
}
