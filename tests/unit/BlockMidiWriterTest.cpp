/*
 * Checks that BlockMidiWriter turns an engine event list into the MIDI buffer a host reads. Events
 * come out sorted by sample, with ties kept in list order. Positions are clamped into the block,
 * and what the buffer held before is replaced. Each case is built into an EventList of
 * MidiMessageEx with sample positions, written out, and read back as (sample, bytes) pairs. The
 * result is then compared byte for byte with a buffer filled by juce::MidiBuffer::addEvent one
 * event at a time.
 */
#include "core/plugin/BlockMidiWriter.h"
#include <gtest/gtest.h>

namespace
{
    struct Event
    {
        juce::MidiMessage message;
        int samplePosition;
    };

    /** What the host reads: each message's sample, then its bytes. */
    using Read = std::vector<std::pair<int, std::vector<int>>>;

    Read read (const juce::MidiBuffer& midi)
    {
        Read result;

        // Walks the buffer in its stored order, which is the order the host sees.
        for (const auto metadata : midi)
            result.push_back ({ metadata.samplePosition, std::vector<int> (metadata.data, metadata.data + metadata.numBytes) });

        return result;
    }

    EventList makeList (const std::vector<Event>& events)
    {
        EventList list;

        for (const auto& event : events)
        {
            MidiMessageEx message (event.message);
            // The writer takes each event's position from this field, not from the message's own
            // timestamp.
            message.samplePosition = event.samplePosition;
            list.push_back (message);
        }

        return list;
    }

    juce::MidiMessage on (int note)    { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
    juce::MidiMessage off (int note)   { return juce::MidiMessage::noteOff (1, note); }
    // Channel 2, controller 7, so its status byte reads 0xb1.
    juce::MidiMessage cc (int value)   { return juce::MidiMessage::controllerEvent (2, 7, value); }

    const juce::uint8 sysexBytes[] = { 0xf0, 0x7d, 0x01, 0x02, 0xf7 };

    struct Case
    {
        const char* name;
        // Block length; positions are clamped to 0 through numSamples − 1, or to 0 when it is 0.
        int numSamples;
        std::vector<Event> events;
        Read expected;
    };

    void PrintTo (const Case& c, std::ostream* os)    { *os << c.name; }

    // With 64 samples, positions 64 and 1000 land at 63 and −5 lands at 0; at 63, note 70 still
    // precedes 72 and 73 as in the list. In the out-of-order case, positions come back sorted,
    // with 50 before 52 at sample 40.
    const Case cases[] = {
        { "inOrderTiesKeepTheListsOrder", 512,
          { { off (60), 0 }, { on (62), 0 }, { cc (5), 100 }, { on (64), 100 }, { off (62), 511 } },
          { { 0, { 0x80, 60, 0 } }, { 0, { 0x90, 62, 100 } }, { 100, { 0xb1, 7, 5 } }, { 100, { 0x90, 64, 100 } },
            { 511, { 0x80, 62, 0 } } } },
        // Input passed through lies after notes the engine adds earlier in the block.
        { "laterInputBeforeEarlierOutput", 512,
          { { cc (9), 300 }, { on (50), 40 }, { on (51), 300 }, { on (52), 40 }, { off (50), 0 } },
          { { 0, { 0x80, 50, 0 } }, { 40, { 0x90, 50, 100 } }, { 40, { 0x90, 52, 100 } }, { 300, { 0xb1, 7, 9 } },
            { 300, { 0x90, 51, 100 } } } },
        { "offsetsOutsideTheBlockGoToItsEdges", 64,
          { { on (70), 64 }, { on (71), -5 }, { on (72), 63 }, { on (73), 1000 } },
          { { 0, { 0x90, 71, 100 } }, { 63, { 0x90, 70, 100 } }, { 63, { 0x90, 72, 100 } }, { 63, { 0x90, 73, 100 } } } },
        { "aBlockWithoutSamplesPutsAllAtZero", 0,
          { { on (40), 10 }, { on (41), 0 } },
          { { 0, { 0x90, 40, 100 } }, { 0, { 0x90, 41, 100 } } } },
        { "otherMessagesAmongThem", 512,
          { { juce::MidiMessage (sysexBytes, 5), 20 }, { on (80), 10 }, { juce::MidiMessage::programChange (1, 3), 20 },
            { juce::MidiMessage::pitchWheel (1, 0x2001), 5 }, { juce::MidiMessage::channelPressureChange (1, 90), 20 } },
          { { 5, { 0xe0, 0x01, 0x40 } }, { 10, { 0x90, 80, 100 } }, { 20, { 0xf0, 0x7d, 0x01, 0x02, 0xf7 } },
            { 20, { 0xc0, 3 } }, { 20, { 0xd0, 90 } } } },
        { "noEvents", 512, {}, {} },
    };

    class BlockMidiWriting : public ::testing::TestWithParam<Case> {};
}

TEST_P (BlockMidiWriting, writesWhatTheHostReadsAsTheFrameworkWouldStoreIt)
{
    const auto& c = GetParam();
    const auto list = makeList (c.events);

    juce::MidiBuffer midi;
    // The expected reads leave this note out, so writing must drop what the buffer held.
    midi.addEvent (on (1), 0);   // the host's input, which the output replaces
    BlockMidiWriter writer;
    writer.write (list, c.numSamples, midi);

    EXPECT_EQ (read (midi), c.expected);

    // The same bytes as the framework's own insertion, event by event.
    juce::MidiBuffer added;

    for (const auto& event : list)
        added.addEvent (event.message, juce::jlimit (0, juce::jmax (0, c.numSamples - 1), event.samplePosition));

    // Comparing raw storage also checks the stored layout of each event, not only what iteration
    // yields.
    ASSERT_EQ (midi.data.size(), added.data.size());
    EXPECT_TRUE (std::equal (midi.data.begin(), midi.data.end(), added.data.begin()));
}

INSTANTIATE_TEST_SUITE_P (Table, BlockMidiWriting, ::testing::ValuesIn (cases),
                          [] (const testing::TestParamInfo<Case>& testCase) { return std::string (testCase.param.name); });
