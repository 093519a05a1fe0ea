#include "EngineRunFixture.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include <gtest/gtest.h>

namespace
{
    class ProcessorTest : public testing::Test
    {
    protected:
        ProcessorTest()
        {
            processor.setRateAndBufferSizeDetails (48000.0, 512);
        }

        AppSettings& model()   { return processor.getAppSettings(); }

        juce::MidiBuffer process (const juce::MidiBuffer& input, int numSamples = 512)
        {
            juce::AudioBuffer<float> audio (2, numSamples);
            juce::MidiBuffer midi (input);
            processor.processBlock (audio, midi);
            return midi;
        }

        Pattern& addPattern (const juce::String& name)
        {
            auto& song = model().song;
            auto pattern = std::make_unique<Pattern> (song);
            pattern->reset (true);
            pattern->rename (name);
            const AppSettings::SongEdit lock (model());
            auto& added = *pattern;
            song.setPattern (song.getNumPatterns(), std::move (pattern));
            return added;
        }

        static std::vector<std::pair<int, std::vector<juce::uint8>>> eventsOf (const juce::MidiBuffer& midi)
        {
            std::vector<std::pair<int, std::vector<juce::uint8>>> events;

            for (const auto metadata : midi)
                events.push_back ({ metadata.samplePosition,
                                    { metadata.data, metadata.data + metadata.numBytes } });

            return events;
        }

        ScopedTemporaryHome home;
        ZelkAudioProcessor processor;
    };

    juce::MidiBuffer buffer (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
    {
        juce::MidiBuffer midi;

        for (const auto& [message, position] : events)
            midi.addEvent (message, position);

        return midi;
    }

    int countPressed (const ArpEngine& engine, int note)
    {
        return (int) std::count_if (engine.pressedKeys.begin(), engine.pressedKeys.end(),
                                    [note] (const auto& m) { return m.getNoteNumber() == note; });
    }
}

TEST_F (ProcessorTest, answersTheHostsFixedQuestions)
{
    EXPECT_EQ (processor.getName(), "Zelk");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST_F (ProcessorTest, acceptsMonoAndStereoOutputsOnly)
{
    const auto layoutWith = [] (juce::AudioChannelSet output)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (output);
        return layout;
    };

    EXPECT_TRUE (processor.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::mono())));
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::create5point1())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::quadraphonic())));
}

TEST_F (ProcessorTest, clearsTheAudioOutput)
{
    juce::AudioBuffer<float> audio (2, 256);

    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (audio.getWritePointer (channel), 0.5f, 256);

    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);

    EXPECT_EQ (audio.getMagnitude (0, 256), 0.0f);
}

TEST_F (ProcessorTest, pressedKeysFollowTheRawInput)
{
    auto& engine = model().engine;

    // With the arpeggiator switched off the engine passes its input on, which shows what reached it.
    model().runSwitch = false;
    process ({});

    process (buffer ({ { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0 },
                       { juce::MidiMessage::noteOn (2, 60, (juce::uint8) 90), 10 },
                       { juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 20 } }));
    EXPECT_EQ (countPressed (engine, 60), 2);
    EXPECT_EQ (countPressed (engine, 64), 1);

    const auto output = process (buffer ({ { juce::MidiMessage::noteOff (9, 60), 5 },
                                           { juce::MidiMessage::noteOn (3, 64, (juce::uint8) 0), 7 } }));
    EXPECT_EQ (engine.pressedKeys.size(), 0u);
    EXPECT_EQ (eventsOf (output).size(), 2u);
}

TEST_F (ProcessorTest, controllersOfTheCurrentPatternsLanesAreHeldBack)
{
    {
        const AppSettings::SongEdit edit (model());
        auto& first = *model().song.getPattern (0);
        raw (*first.getRow (15)).ccEvents.add ({ 7, 100 });
        raw (*first.getRow (3)).ccEvents.add ({ 64, 0 });
        raw (first).steps = 4;
    }

    addPattern ("Plain");

    const auto input = buffer ({ { juce::MidiMessage::controllerEvent (1, 7, 20), 0 },
                                 { juce::MidiMessage::controllerEvent (4, 64, 127), 3 },
                                 { juce::MidiMessage::controllerEvent (1, 10, 64), 5 } });

    const auto controllersPassed = [this, &input]
    {
        std::vector<int> controllers;

        for (const auto metadata : process (input))
            if (metadata.getMessage().isController() && metadata.getMessage().getControllerNumber() != 123)
                controllers.push_back (metadata.getMessage().getControllerNumber());

        return controllers;
    };

    EXPECT_EQ (controllersPassed(), std::vector<int> { 10 });

    model().runSwitch = false;
    EXPECT_EQ (controllersPassed(), std::vector<int> { 10 });

    processor.setCurrentProgram (1);
    EXPECT_EQ (controllersPassed(), (std::vector<int> { 7, 64, 10 }));
}

TEST_F (ProcessorTest, eventsOutsideTheBlockAreWrittenAtItsNearestSample)
{
    const auto output = process (buffer ({ { juce::MidiMessage::controllerEvent (1, 1, 1), 0 },
                                           { juce::MidiMessage::controllerEvent (1, 2, 2), 700 } }),
                                 256);

    EXPECT_EQ (eventsOf (output),
               (std::vector<std::pair<int, std::vector<juce::uint8>>> { { 0, { 0xb0, 1, 1 } },
                                                                        { 255, { 0xb0, 2, 2 } } }));
}

TEST_F (ProcessorTest, programsAreTheSongsPatterns)
{
    addPattern ("Second");
    addPattern ("Third");
    int pushes = 0;
    const auto install = model().onPatternChanged;
    model().onPatternChanged = [&] { ++pushes; install(); };

    EXPECT_EQ (processor.getNumPrograms(), 3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (2), "Third");
    EXPECT_EQ (processor.getProgramName (3), "New Pattern");
    EXPECT_EQ (processor.getProgramName (-1), "New Pattern");

    processor.setCurrentProgram (2);
    EXPECT_EQ (processor.getCurrentProgram(), 2);
    EXPECT_EQ (pushes, 1);

    processor.setCurrentProgram (-1);
    processor.setCurrentProgram (2);
    EXPECT_EQ (pushes, 1);

    model().uiSync.clear (UiSync::currentPatternChanged);
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (pushes, 2);
    EXPECT_TRUE (model().uiSync.isRaised (UiSync::currentPatternChanged));

    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getProgramName (0), "New Pattern");
}

TEST_F (ProcessorTest, aStateBlockThatIsNotASongLeavesTheResetSong)
{
    addPattern ("Second");
    processor.setCurrentProgram (1);

    juce::Random random (42);
    juce::MemoryBlock noise (3000);

    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    for (const auto& block : { noise, juce::MemoryBlock ("<other-root currentPattern=\"0\"/>", 33), juce::MemoryBlock() })
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (processor.getCurrentProgram(), 0);
        const AppSettings::SongLock lock (model());
        EXPECT_EQ (model().song.getNumPatterns(), 1);
        EXPECT_EQ (model().song.getNumTriggers(), 1);
        EXPECT_TRUE (model().song.getTrigger (0)->isEmpty());
    }
}

TEST_F (ProcessorTest, aStateThatStopsTheFrameworksXmlReaderIsStillRead)
{
    // A processing instruction followed by text inside an element never returns from the
    // framework's own reader; a project file or a host may hand such bytes in.
    const juce::String state ("<zelk-song name=\"Kept\" currentPattern=\"0\"><?x?>b<pattern name=\"One\"/></zelk-song>");
    processor.setStateInformation (state.toRawUTF8(), (int) state.getNumBytesAsUTF8());

    const AppSettings::SongLock lock (model());
    EXPECT_EQ (model().song.name, "Kept");
    ASSERT_EQ (model().song.getNumPatterns(), 1);
    EXPECT_EQ (model().song.getPattern (0)->getName(), "One");
}

TEST_F (ProcessorTest, aStateWithThousandsOfTriggersKeepsTheFirstSixteenAndChordsOfDistinctNotes)
{
    // Trigger i has the key i % 128. The first one's chord runs down from 127 to 0 and then
    // repeats notes 2872 times; the second one's chord is note 60 a thousand times. A stream, not
    // a String, which grows by exactly what each append needs: copied afresh each time, that
    // took over a minute under the address sanitizer.
    juce::MemoryOutputStream state;
    state << "<zelk-song>";

    for (int i = 0; i < 5000; ++i)
    {
        state << "<trigger note=\"" << i % 128 << "\">";

        if (i == 0)
            for (int n = 0; n < 3000; ++n)
                state << "<heldNote note=\"" << (n < 128 ? 127 - n : n % 128) << "\"/>";

        if (i == 1)
            for (int n = 0; n < 1000; ++n)
                state << "<heldNote note=\"60\"/>";

        state << "</trigger>";
    }

    state << "</zelk-song>";
    processor.setStateInformation (state.getData(), (int) state.getDataSize());

    // The assign table's 16 rows, in document order, and no empty row added after them.
    const AppSettings::SongLock lock (model());
    const auto& triggers = model().song.getTriggers();
    ASSERT_EQ (triggers.size(), 16);

    for (int i = 0; i < triggers.size(); ++i)
        EXPECT_EQ (triggers[i]->getNote(), i);

    // A note once, as the held-note list holds it: the first 128 distinct notes.
    const auto& chord = triggers[0]->getHeldNotes();
    ASSERT_EQ (chord.size(), 128);
    EXPECT_EQ (chord.getFirst(), 127);
    EXPECT_EQ (chord[64], 63);
    EXPECT_EQ (chord.getLast(), 0);
    EXPECT_EQ (triggers[1]->getHeldNotes(), juce::Array<int> ({ 60 }));
    EXPECT_TRUE (triggers[2]->getHeldNotes().isEmpty());
}

TEST_F (ProcessorTest, stateIsTheSongDocumentAsUtf8Text)
{
    juce::MemoryBlock state ("leftover bytes that must be overwritten by the document", 54);
    processor.getStateInformation (state);

    const auto text = state.toString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<zelk-song"));
    EXPECT_NE (state[state.getSize() - 1], 0);
    EXPECT_EQ (juce::parseXML (text)->getTagName(), "zelk-song");
}

TEST_F (ProcessorTest, aBypassedBlockStopsTheArpeggioAndItsEndResumesWithTheKeysStillDown)
{
    {
        const AppSettings::SongEdit edit (model());
        auto& pattern = *model().song.getPattern (0);
        raw (pattern).steps = 4;

        for (int r = 0; r < 4; ++r)
            raw (pattern.getRow (r)->getCell (0)).note = r % 3 + 1;
    }

    const auto noteMessages = [] (const juce::MidiBuffer& midi, bool on)
    {
        std::vector<int> notes;

        for (const auto metadata : midi)
            if (metadata.getMessage().isNoteOnOrOff() && metadata.getMessage().isNoteOn() == on)
                notes.push_back (metadata.getMessage().getNoteNumber());

        return notes;
    };

    std::map<int, int> sounding;
    const auto follow = [&] (const juce::MidiBuffer& midi)
    {
        for (const auto metadata : midi)
            if (metadata.getMessage().isNoteOnOrOff())
                sounding[metadata.getMessage().getNoteNumber()] += metadata.getMessage().isNoteOn() ? 1 : -1;
    };

    const auto bypass = [this] (const juce::MidiBuffer& input)
    {
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi (input);
        processor.processBlockBypassed (audio, midi);
        return midi;
    };

    follow (process (buffer ({ { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0 },
                               { juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0 },
                               { juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100), 0 } })));

    int arpeggioNotes = 0;

    for (int block = 0; block < 100; ++block)
    {
        const auto output = process ({});
        arpeggioNotes += (int) noteMessages (output, true).size();
        follow (output);
    }

    ASSERT_GT (arpeggioNotes, 4);

    const auto firstBypassed = bypass ({});
    follow (firstBypassed);
    EXPECT_TRUE (std::all_of (sounding.begin(), sounding.end(), [] (const auto& entry) { return entry.second == 0; }))
        << "the arpeggio's notes end when the bypass begins";
    EXPECT_FALSE (model().isArpRunning());

    for (int block = 0; block < 20; ++block)
        EXPECT_TRUE (noteMessages (bypass ({}), true).empty());

    EXPECT_EQ (noteMessages (bypass (buffer ({ { juce::MidiMessage::noteOn (1, 72, (juce::uint8) 90), 5 } })), true),
               std::vector<int> { 72 });

    int resumedNotes = 0;

    for (int block = 0; block < 100; ++block)
        resumedNotes += (int) noteMessages (process ({}), true).size();

    EXPECT_TRUE (model().isArpRunning());
    EXPECT_GT (resumedNotes, 4);
}

TEST_F (ProcessorTest, keysReleasedDuringABypassLeaveNothingToPlayAfterIt)
{
    {
        const AppSettings::SongEdit edit (model());
        raw (model().song.getPattern (0)->getRow (0)->getCell (0)).note = 1;
    }

    process (buffer ({ { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0 } }));

    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer release;
    release.addEvent (juce::MidiMessage::noteOff (1, 60), 3);
    processor.processBlockBypassed (audio, release);

    for (int block = 0; block < 10; ++block)
        EXPECT_EQ (eventsOf (process ({})).size(), 0u);

    EXPECT_FALSE (model().isArpRunning());
}

//==============================================================================================
// What passes through keeps its sample: controllers, pitch bend, channel and poly pressure and
// program changes leave the processor at the absolute sample they came in at, whatever the
// block sizes and whether the arpeggiator runs. (A VST3 host that carries controllers, pitch
// bend and channel pressure as parameter changes may deliver them elsewhere: see the end-to-end
// tests of the built plug-in.)
namespace
{
    struct PassCase
    {
        const char* name;
        std::vector<int> blockSizes;
        bool chordHeld;
    };

    void PrintTo (const PassCase& c, std::ostream* os)    { *os << c.name; }

    class PassedOnAtItsSample : public ProcessorRunTest,
                                public testing::WithParamInterface<PassCase> {};
}

TEST_P (PassedOnAtItsSample, everyMessageThatIsNotANoteLeavesAtTheSampleItCameIn)
{
    const auto& c = GetParam();
    blockSizes = c.blockSizes;

    for (int row = 0; row < Pattern::numRows; ++row)
        setRowNotes (0, row, { 1, 2, 3 });

    if (c.chordHeld)
        for (auto note : { 60, 64, 67 })
            press (note, 0);

    const std::vector<EngineOutput> passing {
        { 2000, bytesOf (juce::MidiMessage::pitchWheel (1, 12000)) },
        { 3333, bytesOf (juce::MidiMessage::controllerEvent (1, 1, 64)) },
        { 5000, bytesOf (juce::MidiMessage::programChange (2, 7)) },
        { 6100, bytesOf (juce::MidiMessage::aftertouchChange (3, 61, 90)) },
        { 7000, bytesOf (juce::MidiMessage::channelPressureChange (1, 100)) },
        { 9999, bytesOf (juce::MidiMessage::controllerEvent (16, 74, 1)) },
        { 12001, bytesOf (juce::MidiMessage::pitchWheel (5, 0)) } };

    for (const auto& e : passing)
    {
        const std::vector<juce::uint8> bytes (e.bytes.begin(), e.bytes.end());
        send (e.sample, juce::MidiMessage (bytes.data(), (int) bytes.size()));
    }

    std::vector<EngineOutput> passed;

    for (const auto& e : playUntil (14000))
        if ((e.bytes[0] & 0xe0) != 0x80)
            passed.push_back (e);

    EXPECT_EQ (passed, passing);
}

INSTANTIATE_TEST_SUITE_P (Blocks, PassedOnAtItsSample, testing::Values (
    PassCase { "idleIn512",            { 512 },             false },
    PassCase { "idleInOddSizes",       { 1000, 333, 0, 7 }, false },
    PassCase { "playingIn512",         { 512 },             true },
    PassCase { "playingIn4096",        { 4096 },            true },
    PassCase { "playingInOddSizes",    { 1000, 333, 0, 7 }, true }),
    [] (const testing::TestParamInfo<PassCase>& testInfo) { return std::string (testInfo.param.name); });
