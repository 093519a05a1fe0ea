/*
 * Checks MidiFileWriter by writing sample-stamped events to a type-1 MIDI file in memory and
 * reading it back with juce::MidiFile. MidiFileRoundTrip varies the sample rate and tempo, and
 * checks the resolution of 480 ticks a quarter note, the single tempo event at tick 0 and each
 * event's tick. RenderedEvents feeds in events stamped with their offsets inside a block, and
 * checks that only their sample positions decide the tick. The remaining tests pin down
 * ticksForSample's rounding and how writeMidiFile handles an existing file and an unwritable path.
 */
#include "zelk-host/MidiFileWriter.h"
#include <gtest/gtest.h>

namespace
{
    struct FileCase
    {
        double sampleRate;
        double bpm;
        // The tempo stored in the file is 60000000 / bpm rounded: 500000 at 120 bpm, and 437956
        // from 437956.2 at 137 bpm.
        int microsecondsPerQuarterNote;
        /** Where the five events below land, worked out by hand: a tick lasts
            sampleRate * 60 / (bpm * 480) samples, and each event goes to the nearest one. */
        std::vector<juce::int64> ticks;
    };

    void PrintTo (const FileCase& c, std::ostream* os)    { *os << c.sampleRate << " Hz, " << c.bpm << " bpm"; }

    class MidiFileRoundTrip : public testing::TestWithParam<FileCase> {};

    // Five kinds of channel message on four channels, at sample positions that mostly fall between
    // ticks, so the rounding is exercised.
    const std::vector<TimedMidiMessage> events {
        { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0 },
        { juce::MidiMessage::controllerEvent (2, 7, 90), 777 },
        { juce::MidiMessage::noteOff (1, 60), 12345 },
        { juce::MidiMessage::pitchWheel (16, 0x3fff), 48000 },
        { juce::MidiMessage::aftertouchChange (3, 64, 10), 100001 }
    };

    juce::MidiFile readBack (const juce::MemoryBlock& data)
    {
        juce::MemoryInputStream in (data, false);
        juce::MidiFile file;
        int type = 0;
        // Passing false keeps readFrom from adding note-offs of its own, so the track holds only
        // what was written. The time stamps stay in ticks because nothing converts them to
        // seconds.
        EXPECT_TRUE (file.readFrom (in, false, &type));
        EXPECT_EQ (type, 1);
        return file;
    }
}

TEST_P (MidiFileRoundTrip, eventsComeBackAtTheTickOfTheirSample)
{
    const auto& c = GetParam();

    juce::MemoryOutputStream out;
    ASSERT_TRUE (MidiFileWriter::createMidiFile (events, c.bpm, c.sampleRate).writeTo (out, 1));
    const auto file = readBack (out.getMemoryBlock());

    EXPECT_EQ (file.getTimeFormat(), 480);
    ASSERT_EQ (file.getNumTracks(), 2);

    juce::MidiMessageSequence tempos;
    file.findAllTempoEvents (tempos);
    ASSERT_EQ (tempos.getNumEvents(), 1);
    EXPECT_EQ (tempos.getEventPointer (0)->message.getTimeStamp(), 0.0);
    EXPECT_NEAR (tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), c.microsecondsPerQuarterNote / 1.0e6, 1.0e-12);

    const auto& track = *file.getTrack (1);
    std::vector<TimedMidiMessage> channelEvents;

    // The tick read back is kept in samplePosition so it can be compared with the expected ticks.
    // Skipping meta events leaves only the channel messages.
    for (const auto* holder : track)
        if (! holder->message.isMetaEvent())
            channelEvents.push_back ({ holder->message, (juce::int64) holder->message.getTimeStamp() });

    ASSERT_EQ (channelEvents.size(), events.size());
    ASSERT_EQ (c.ticks.size(), events.size());

    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ (channelEvents[i].samplePosition, c.ticks[i]) << i;
        // The descriptions compare each message's kind, channel and data, leaving out its time
        // stamp.
        EXPECT_TRUE (channelEvents[i].message.getDescription() == events[i].message.getDescription()) << i;
    }
}

// Samples 0, 777, 12345, 48000 and 100001 in ticks:
// 50 samples a tick:        0, 15.54, 246.9, 960, 2000.02
// 40.237... samples a tick: 0, 19.31, 306.81, 1192.93, 2485.29
// 200 samples a tick:       0, 3.885, 61.725, 240, 500.005
INSTANTIATE_TEST_SUITE_P (TemposAndRates, MidiFileRoundTrip, testing::Values (
    FileCase { 48000.0, 120.0, 500000, { 0, 16, 247, 960, 2000 } },
    FileCase { 44100.0, 137.0, 437956, { 0, 19, 307, 1193, 2485 } },
    FileCase { 96000.0, 60.0, 1000000, { 0, 4, 62, 240, 500 } }));

namespace
{
    struct RenderedCase
    {
        double bpm;
        int blockSize;
        /** Where the six notes below land at 48000 Hz, whatever the block size: at 120 bpm a tick
            lasts 50 samples, at 137 bpm 6000 / 137 samples. */
        std::vector<juce::int64> ticks;
    };

    void PrintTo (const RenderedCase& c, std::ostream* os)    { *os << c.bpm << " bpm, blocks of " << c.blockSize; }

    class RenderedEvents : public testing::TestWithParam<RenderedCase> {};

    // The note-offs at 4500, 10499 and 23999 do not start a block of 512 or of 64, so each one is
    // stamped with a nonzero offset inside its block.
    const std::vector<TimedMidiMessage> notes {
        { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0 },
        { juce::MidiMessage::noteOff (1, 60), 4500 },
        { juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 6000 },
        { juce::MidiMessage::noteOff (1, 64), 10499 },
        { juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100), 12000 },
        { juce::MidiMessage::noteOff (1, 67), 23999 }
    };

    /** The events as the renderer collects them from each block's MIDI buffer: a message read
        from a buffer carries its offset inside the block as its time stamp. */
    std::vector<TimedMidiMessage> asRendered (const std::vector<TimedMidiMessage>& played, int blockSize)
    {
        std::vector<TimedMidiMessage> rendered;

        for (const auto& event : played)
        {
            // The block holding the event starts at the last multiple of blockSize at or below it,
            // e.g. 4096 for sample 4500 with blocks of 512.
            const auto blockStart = event.samplePosition - event.samplePosition % blockSize;
            juce::MidiBuffer block;
            block.addEvent (event.message, (int) (event.samplePosition - blockStart));

            // Adding blockStart back restores the absolute sample in samplePosition, while the
            // message keeps its in-block offset as its time stamp.
            for (const auto metadata : block)
                rendered.push_back ({ metadata.getMessage(), blockStart + metadata.samplePosition });
        }

        return rendered;
    }
}

TEST_P (RenderedEvents, landOnTheTickOfTheirSampleWhateverTheirStamp)
{
    const auto& c = GetParam();
    const auto rendered = asRendered (notes, c.blockSize);
    // Without a nonzero stamp here, a writer that read the message's own time stamp instead of
    // samplePosition would pass unnoticed.
    ASSERT_GT (rendered[1].message.getTimeStamp(), 0.0);   // the note-off lies inside its block

    juce::MemoryOutputStream out;
    ASSERT_TRUE (MidiFileWriter::createMidiFile (rendered, c.bpm, 48000.0).writeTo (out, 1));
    const auto file = readBack (out.getMemoryBlock());
    ASSERT_EQ (file.getNumTracks(), 2);

    std::vector<const juce::MidiMessage*> written;

    for (const auto* holder : *file.getTrack (1))
        if (! holder->message.isMetaEvent())
            written.push_back (&holder->message);

    ASSERT_EQ (written.size(), notes.size());
    ASSERT_EQ (c.ticks.size(), notes.size());

    for (size_t i = 0; i < notes.size(); ++i)
    {
        // The written time stamp is the tick, e.g. 209.98 rounded to 210 for sample 10499 at 120
        // bpm.
        EXPECT_EQ (written[i]->getTimeStamp(), (double) c.ticks[i]) << i;
        EXPECT_TRUE (written[i]->getDescription() == notes[i].message.getDescription()) << i;
    }
}

// Samples 0, 4500, 6000, 10499, 12000 and 23999 in ticks:
// at 120 bpm: 0, 90, 120, 209.98, 240, 479.98
// at 137 bpm: 0, 102.75, 137, 239.73, 274, 547.98
// With blocks of 512 the note-off at 4500 sits 404 samples into its block, with blocks of 64 20.
INSTANTIATE_TEST_SUITE_P (TemposAndBlocks, RenderedEvents, testing::Values (
    RenderedCase { 120.0, 512, { 0, 90, 120, 210, 240, 480 } },
    RenderedCase { 120.0, 64, { 0, 90, 120, 210, 240, 480 } },
    RenderedCase { 137.0, 512, { 0, 103, 137, 240, 274, 548 } },
    RenderedCase { 137.0, 64, { 0, 103, 137, 240, 274, 548 } }));

TEST (MidiFileWriterTicks, oneQuarterNoteIs480Ticks)
{
    // At 120 bpm and 48000 Hz a tick is 50 samples. So 24000 samples are 480 ticks, 26 samples are
    // 0.52 ticks and round to 1, and 24 samples are 0.48 ticks and round to 0.
    EXPECT_EQ (MidiFileWriter::ticksForSample (24000, 120.0, 48000.0), 480.0);
    EXPECT_EQ (MidiFileWriter::ticksForSample (26, 120.0, 48000.0), 1.0);    // the nearest tick
    EXPECT_EQ (MidiFileWriter::ticksForSample (24, 120.0, 48000.0), 0.0);
}

TEST (MidiFileWriterFile, replacesALongerFileInsteadOfAppending)
{
    const juce::TemporaryFile temporary (".mid");
    const auto& target = temporary.getFile();
    // The file is first filled with 5000 bytes. Comparing the whole file with createMidiFile's
    // bytes shows that none of them remain after the new data.
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("x", 5000)));

    juce::String error;
    ASSERT_TRUE (MidiFileWriter::writeMidiFile (target, events, 120.0, 48000.0, error)) << error;

    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    juce::MemoryOutputStream expected;
    MidiFileWriter::createMidiFile (events, 120.0, 48000.0).writeTo (expected, 1);

    EXPECT_EQ (written, expected.getMemoryBlock());
}

TEST (MidiFileWriterFile, anUnwritablePathIsAClearError)
{
    // The path is under /proc, where files cannot be created on Linux. The error must name the
    // full path.
    const auto target = juce::File ("/proc/zelk-cannot-write-here.mid");

    juce::String error;
    EXPECT_FALSE (MidiFileWriter::writeMidiFile (target, events, 120.0, 48000.0, error));
    EXPECT_TRUE (error.contains (target.getFullPathName())) << error;
}
