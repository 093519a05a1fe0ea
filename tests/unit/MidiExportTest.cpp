/*
 * Checks the song's MIDI file export: the last held chord written as long notes, the live record
 * of played messages, the current chain played by a separate offline engine, and the private
 * folder the file goes into. The fixture edits the song and the live engine under an
 * AppSettings::SongEdit lock and then calls exportMidiFile, which returns the file's path or an
 * empty string. readTrack reads the single track back as pairs of tick and bytes. Expected ticks
 * count 120 to a step, so a 16-step export ends at 1920. MidiExportPlan's block arithmetic is
 * tested on its own, with fixed inputs.
 */
#include "SongTestFixture.h"
#include "core/model/SongCopy.h"
#include "core/plugin/MidiExportPlan.h"
#include "core/plugin/PrivateTempFolder.h"
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <limits>

namespace
{
    using Bytes = std::vector<int>;

    /** One event of a track read back from a file: its tick and its bytes. */
    struct TrackEvent
    {
        // Timestamp as read from the file, in file ticks; it is compared exactly, so expected
        // values must be the whole numbers the export writes.
        double tick;
        Bytes bytes;

        // Lets EXPECT_EQ compare whole vectors of events, with ticks compared exactly rather than
        // within a tolerance.
        bool operator== (const TrackEvent& other) const    { return tick == other.tick && bytes == other.bytes; }
    };

    // googletest finds PrintTo by name and uses it to print a failing event as its tick and bytes
    // instead of raw memory.
    void PrintTo (const TrackEvent& event, std::ostream* os)
    {
        *os << "@" << event.tick << " ";
        printBytes (event.bytes, os);
    }

    // The track-name meta event of type 3 at tick 0; every expected list starts with it, even when
    // the source gave nothing to play.
    TrackEvent nameEvent (const char* name)
    {
        return { 0.0, bytesOf (juce::MidiMessage::textMetaEvent (3, name)) };
    }

    // Reads the whole file as it lies on disk, for comparisons that include the header and the
    // chunk lengths.
    Bytes readBytes (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        const auto* data = static_cast<const juce::uint8*> (block.getData());
        return Bytes (data, data + block.getSize());
    }

    // Writes a MidiFile as format 1 into memory, so a fresh render can be compared with the bytes
    // an export left on disk.
    Bytes midiFileBytes (const juce::MidiFile& midiFile)
    {
        juce::MemoryOutputStream out;
        midiFile.writeTo (out, 1);
        const auto* data = static_cast<const juce::uint8*> (out.getData());
        return Bytes (data, data + out.getDataSize());
    }

    /** The events of the file's only track, without the end-of-track event. */
    std::vector<TrackEvent> readTrack (const juce::File& file)
    {
        juce::FileInputStream in (file);
        juce::MidiFile midiFile;
        // EXPECT rather than ASSERT lets a bad header still report the events that were read;
        // timestamps stay in file ticks because nothing converts them to seconds.
        EXPECT_TRUE (midiFile.readFrom (in));
        EXPECT_EQ (midiFile.getTimeFormat(), 480);
        EXPECT_EQ (midiFile.getNumTracks(), 1);

        std::vector<TrackEvent> events;

        // Dropping the end-of-track event means expected lists never need to end with it.
        if (const auto* track = midiFile.getTrack (0))
            for (const auto* holder : *track)
                if (! holder->message.isEndOfTrackMetaEvent())
                    events.push_back ({ holder->message.getTimeStamp(), bytesOf (holder->message) });

        return events;
    }

    /** Where the export's private folder belongs inside the temporary folder. */
    juce::File privateFolderIn (const juce::File& folder)
    {
        // The name carries the effective user id, so each user of the machine gets a path of their
        // own; the export uses this path unless what already stands there fails the private-folder
        // check.
        return folder.getChildFile ("zelk-" + juce::String ((juce::int64) ::geteuid()));
    }

    class MidiExportTest : public SongModelTest
    {
    protected:
        // Every test starts with one unchained pattern, which the expected tracks name "A".
        MidiExportTest()    { makePatterns ({ false }); }

        void setChord (const std::vector<int>& chord)
        {
            // Replaces the first saved held-note set, the chord that the last-chord and pattern
            // sources play; a -1 entry is a gap that exports nothing.
            const AppSettings::SongEdit lock (*settings);
            settings->engine.savedHeldNotes[0] = chord;
        }

        void setNotePriority (int priority)
        {
            // Note priority belongs to the current pattern and is set under the same lock as other
            // song edits.
            const AppSettings::SongEdit lock (*settings);
            current().setNotePriority (priority);
        }

        /** Patterns as makePatterns, with the given steps. */
        void makeChain (const std::vector<bool>& chained, const std::vector<int>& steps)
        {
            // Steps are then set on the first steps.size() patterns only; any later pattern keeps
            // its default length.
            makePatterns (chained);
            const AppSettings::SongEdit lock (*settings);

            for (size_t i = 0; i < steps.size(); ++i)
                raw (pattern ((int) i)).steps = steps[i];
        }

        void record (const juce::MidiMessage& message, int step, int hundredth, double tickTime)
        {
            // Stamps the message with its step position (step plus hundredths of a step) and a
            // separate tick time, so the adjust-to-BPM setting can choose between the grid and the
            // tick time; the message is then appended to the live record, as it would be during
            // playback.
            MidiMessageEx event (message);
            event.step = step;
            event.hundredth = hundredth;
            event.tickTime = tickTime;

            const AppSettings::SongEdit lock (*settings);
            settings->engine.recordedMessages.add (PlayedMessage (event));
        }

        std::vector<TrackEvent> exportTrack()
        {
            const auto path = settings->exportMidiFile();
            // An empty path means the export failed; EXPECT lets readTrack still run and report
            // what it finds.
            EXPECT_TRUE (path.isNotEmpty());
            return readTrack (juce::File (path));
        }

        /** Each test has temporary space of its own, so the private export folder is made anew. */
        ScopedTemporaryFolder temporaryFolder { "TMPDIR" };
    };

    TrackEvent at (double tick, int status, int data1, int data2)
    {
        // A three-byte channel event at a tick: the status byte, then two data bytes.
        return { tick, { status, data1, data2 } };
    }
}

//==============================================================================
// The last chord as long notes

namespace
{
    // The exact track bytes the last-chord source should write for a given chain, minimum length
    // and note priority.
    struct LastChordCase
    {
        const char* name;
        std::vector<int> steps;     // one pattern a value, each chained after the one before
        // 0 leaves the length to the chain alone, as the third case shows.
        int exportSteps;
        int priority;
        Bytes track;                // the track's bytes after "MTrk" and its length
    };

    // The file header that every case shares; only the track chunk after it differs from case to
    // case.
    const Bytes fileHeader { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xe0 };

    // name "A" | note-on 60 | note-on 64 (running status) | ... | end of track
    const std::vector<LastChordCase> lastChordCases {
        { "chordAtTickZero", { 16 }, 16, 1,
          { 0x00, 0xff, 0x03, 0x01, 'A',
            0x00, 0x90, 60, 127,
            0x00, 64, 127,
            0x8f, 0x00, 0x80, 60, 127,      // 1920 = 16 x 120
            0x00, 64, 127,
            0x00, 0xff, 0x2f, 0x00 } },
        { "orderPressedOneTickApart", { 16 }, 16, 3,
          { 0x00, 0xff, 0x03, 0x01, 'A',
            0x00, 0x90, 60, 127,
            0x01, 64, 127,
            0x8e, 0x7f, 0x80, 60, 127,      // 1919 after tick 1
            0x00, 64, 127,
            0x00, 0xff, 0x2f, 0x00 } },
        { "lengthOfTheChainAlone", { 8, 4 }, 0, 1,
          { 0x00, 0xff, 0x03, 0x01, 'A',
            0x00, 0x90, 60, 127,
            0x00, 64, 127,
            0x8b, 0x20, 0x80, 60, 127,      // 1440 = 12 x 120
            0x00, 64, 127,
            0x00, 0xff, 0x2f, 0x00 } },
    };

    class LastChordFileTest : public MidiExportTest, public testing::WithParamInterface<LastChordCase> {};
}

TEST_P (LastChordFileTest, isWrittenByteForByte)
{
    const auto& c = GetParam();
    // Each pattern after the first is chained to the one before it, so { 8, 4 } makes one 12-step
    // chain that ends at 12 x 120 = 1440 ticks.
    std::vector<bool> chained (c.steps.size(), true);
    chained[0] = false;
    makeChain (chained, c.steps);
    setNotePriority (c.priority);
    // The -1 between the two notes shows that a gap in the saved set is skipped: only 60 and 64
    // sound.
    setChord ({ 60, -1, 64 });
    // Source 3 is the last chord, going by this section and the case names further down.
    settings->midiExportSource = 3;
    settings->midiExportSteps = c.exportSteps;

    const auto path = settings->exportMidiFile();
    ASSERT_TRUE (path.isNotEmpty());

    auto expected = fileHeader;
    const auto length = (int) c.track.size();
    // The chunk length is written as four big-endian bytes with the top two left zero, which holds
    // only while a case's track stays under 65536 bytes.
    expected.insert (expected.end(), { 'M', 'T', 'r', 'k', 0, 0, (length >> 8) & 0xff, length & 0xff });
    expected.insert (expected.end(), c.track.begin(), c.track.end());

    // Comparing the whole file means any extra event, any change in running status or any wrong
    // length makes the test fail.
    EXPECT_EQ (readBytes (juce::File (path)), expected);
}

// Each case name becomes a test name, so names must be valid identifiers and must not repeat.
INSTANTIATE_TEST_SUITE_P (MidiExport, LastChordFileTest, testing::ValuesIn (lastChordCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (MidiExportTest, minimumLengthFromTheSettingsFileIsKeptInRange)
{
    struct Case { int exportSteps; double offTick; };

    // 32 steps give 32 x 120 = 3840. -5 gives 1920, the same as a 16-step minimum, so a negative
    // value never shortens the export. 1000000 and the largest int both stop at 1024 steps, 122880
    // ticks, so the value does not wrap.
    for (const auto& c : { Case { 32, 3840.0 }, Case { -5, 1920.0 }, Case { 1000000, 1024 * 120.0 },
                           Case { std::numeric_limits<int>::max(), 1024 * 120.0 } })
    {
        SCOPED_TRACE (c.exportSteps);
        setChord ({ 60 });
        settings->midiExportSource = 3;
        settings->midiExportSteps = c.exportSteps;

        EXPECT_EQ (exportTrack(), (std::vector<TrackEvent> { nameEvent ("A"), at (0.0, 0x90, 60, 127),
                                                             at (c.offTick, 0x80, 60, 127) }));
    }
}

//==============================================================================
// The played messages

namespace
{
    // Where the played source places a note-on and a controller recorded at step 3.50 and a
    // note-off at step 4.00, for a given song speed and adjust-to-BPM setting.
    struct PlayedCase
    {
        const char* name;
        float speed;
        bool adjustToBpm;
        double noteOnTick, ccTick, noteOffTick;
    };

    const std::vector<PlayedCase> playedCases {
        { "speedTwoOnTheStepGrid", 2.0f, true, 420.0, 420.0, 480.0 },
        { "speedTwoAtTheTickTimes", 2.0f, false, 210.0, 210.0, 240.0 },
        { "speedOneOnTheStepGrid", 1.0f, true, 420.0, 420.0, 480.0 },
    };

    class PlayedExportTest : public MidiExportTest, public testing::WithParamInterface<PlayedCase> {};
}

TEST_P (PlayedExportTest, placesEachMessageInRecordOrder)
{
    const auto& c = GetParam();
    settings->song.speed = c.speed;
    settings->exportAdjustToBpm = c.adjustToBpm;
    settings->midiExportSource = 1;

    // Tick times as note generation computes them at this speed.
    const auto tickTime = [&c] (int step, int hundredth) { return std::trunc ((hundredth / 100.0 + step) * 120.0 / c.speed); };
    // At speed 2, tickTime (3, 50) = trunc (3.5 x 120 / 2) = 210 and tickTime (4, 0) = 240.
    // Without adjustToBpm the file keeps these ticks; with it the step position decides, giving
    // 420 and 480 at either speed.
    record (juce::MidiMessage (0x90, 60, 100), 3, 50, tickTime (3, 50));
    // The controller shares the note-on's tick, so only record order keeps it after the note-on.
    record (juce::MidiMessage (0xb0, 7, 90), 3, 50, tickTime (3, 50));
    record (juce::MidiMessage (0x80, 60, 0), 4, 0, tickTime (4, 0));

    EXPECT_EQ (exportTrack(), (std::vector<TrackEvent> { nameEvent ("A"),
                                                         at (c.noteOnTick, 0x90, 60, 100),
                                                         at (c.ccTick, 0xb0, 7, 90),
                                                         at (c.noteOffTick, 0x80, 60, 0) }));
}

INSTANTIATE_TEST_SUITE_P (MidiExport, PlayedExportTest, testing::ValuesIn (playedCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (MidiExportTest, playedNoteStillSoundingEndsWhereTheTakeStands)
{
    settings->midiExportSource = 1;
    // Note 60 on channel 1 is never released, while note 64 on channel 2 is released at step 4, so
    // the export has to close 60 itself.
    record (juce::MidiMessage (0x90, 60, 100), 3, 50, 420.0);
    record (juce::MidiMessage (0x91, 64, 100), 3, 50, 420.0);
    record (juce::MidiMessage (0x81, 64, 0), 4, 0, 480.0);

    // The live clock has run to step 8.
    settings->engine.blockEndStep = 8.0;
    // With blockEndStep at 8 the open note ends at 8 x 120 = 960, after the channel 2 note-off at
    // 480.
    EXPECT_EQ (exportTrack(), (std::vector<TrackEvent> { nameEvent ("A"), at (420.0, 0x90, 60, 100), at (420.0, 0x91, 64, 100),
                                                         at (480.0, 0x81, 64, 0), at (960.0, 0x80, 60, 0) }));

    // The clock stopped: the note ends with the take's last message.
    settings->engine.blockEndStep = StepProcessor::noPreviousTempo;
    // noPreviousTempo marks the clock as stopped, so the end falls back to 480, the tick of the
    // take's last message, and the added note-off still comes after that message.
    EXPECT_EQ (exportTrack(), (std::vector<TrackEvent> { nameEvent ("A"), at (420.0, 0x90, 60, 100), at (420.0, 0x91, 64, 100),
                                                         at (480.0, 0x81, 64, 0), at (480.0, 0x80, 60, 0) }));
}

TEST_F (MidiExportTest, playedMessagesLeaveTheLiveRecordAsItWas)
{
    settings->midiExportSource = 1;
    record (juce::MidiMessage (0x90, 60, 100), 0, 0, 0.0);
    record (juce::MidiMessage (0x80, 60, 0), 1, 0, 120.0);

    // The export reads the live record under the engine lock, but must not take messages out of it
    // or leave the lock held.
    exportTrack();

    EXPECT_EQ (settings->engine.recordedMessages.size(), 2u);
    EXPECT_FALSE (settings->engine.engineLock.isHeldByCurrentThread());
}

TEST_F (MidiExportTest, aRecordThatForgotItsOldestMessagesExportsTheLatestInOrder)
{
    settings->midiExportSource = 1;
    const auto capacity = (int) settings->engine.recordedMessages.capacity();

    // Two more messages than the record holds, so the two oldest, i = 0 and 1, are forgotten. i &
    // 127 keeps the controller value within seven bits, and with a tick time of 0 each tick comes
    // from the step, i x 120.
    for (int i = 0; i < capacity + 2; ++i)
        record (juce::MidiMessage::controllerEvent (1, 1, i & 127), i, 0, 0.0);

    const auto track = exportTrack();

    // One event for the track name plus one for each slot of the record.
    ASSERT_EQ ((int) track.size(), 1 + capacity);
    // The oldest message kept is i = 2 at 240 ticks, and the last is i = capacity + 1, so order
    // survives the wrap-around.
    EXPECT_EQ (track[1], at (2 * 120.0, 0xb0, 1, 2));
    EXPECT_EQ (track.back(), at ((capacity + 1) * 120.0, 0xb0, 1, (capacity + 1) & 127));
}

//==============================================================================
// What every source shares

TEST_F (MidiExportTest, trackIsNamedAfterTheCurrentPatternNotTheChainStart)
{
    makeChain ({ false, true }, { 16, 16 });
    // select makes B the current pattern, and B names the track even though the chain starts at A.
    select (1);
    setChord ({ 60 });
    settings->midiExportSource = 3;
    // With a minimum of 0 the export lasts the whole chain from A's start: two 16-step patterns,
    // 32 x 120 = 3840 ticks.
    settings->midiExportSteps = 0;

    // The length is the chain's from its start.
    EXPECT_EQ (exportTrack(), (std::vector<TrackEvent> { nameEvent ("B"), at (0.0, 0x90, 60, 127), at (3840.0, 0x80, 60, 127) }));
}

TEST_F (MidiExportTest, emptySourcesGiveOnlyTheTrackName)
{
    struct Case { const char* name; int source; std::vector<int> chord; };

    // Sources 1, 2 and 3 with nothing to play, and the values 0 and 4, which name no source, all
    // give a file that holds only the track name, not an empty path.
    for (const auto& c : { Case { "no played messages", 1, { 60 } }, Case { "empty saved set, pattern notes", 2, {} },
                           Case { "saved set of gaps, pattern notes", 2, { -1, -1 } }, Case { "empty saved set, last chord", 3, {} },
                           Case { "saved set of gaps, last chord", 3, { -1 } }, Case { "source 4", 4, { 60 } },
                           Case { "source 0", 0, { 60 } } })
    {
        SCOPED_TRACE (c.name);
        setChord (c.chord);
        settings->midiExportSource = c.source;

        EXPECT_EQ (exportTrack(), std::vector<TrackEvent> { nameEvent ("A") });
    }
}

//==============================================================================
// The offline engine's blocks

namespace
{
    // The inputs to MidiExportPlan and what it should make of them: the tempo it uses, whether the
    // speed can run, the block length and the most blocks to render.
    struct PlanCase
    {
        const char* name;
        double bpm, speed;
        int steps, ringSteps, offlineDelay;
        double expectedBpm;
        bool speedUsable;
        int blockLength, maxBlocks;
    };

    // Non-finite inputs check that the plan replaces them instead of carrying them into the block
    // arithmetic.
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    // maxBlocks covers the start wait (offlineDelay / 100 sixteenths), the steps, the ringing
    // notes and two steps of rounding, in blocks of the truncated length.
    const std::vector<PlanCase> planCases {
        { "tempo120Speed1", 120.0, 1.0, 16, 1, 25, 120.0, true, 6000, 20 },
        { "tempo120Speed2", 120.0, 2.0, 16, 0, 25, 120.0, true, 3000, 19 },
        { "tempo125Speed1", 125.0, 1.0, 32, 0, 0, 125.0, true, 5760, 34 },
        { "tempo90Speed075", 90.0, 0.75, 12, 2, 400, 90.0, true, 10666, 20 },
        { "tempo140Speed05", 140.0, 0.5, 16, 0, 25, 140.0, true, 10285, 19 },
        { "zeroTempo", 0.0, 1.0, 16, 0, 0, 125.0, true, 5760, 18 },
        { "negativeTempo", -120.0, 1.0, 16, 0, 0, 125.0, true, 5760, 18 },
        { "tempoNotANumber", notANumber, 1.0, 16, 0, 0, 125.0, true, 5760, 18 },
        { "infiniteTempo", infinity, 1.0, 16, 0, 0, 125.0, true, 5760, 18 },
        { "hugeTempo", 1.0e6, 1.0, 16, 0, 0, 999.0, true, 720, 19 },
        { "tinyTempo", 1.0e-6, 1.0, 16, 0, 0, 1.0, true, 720000, 18 },
        { "zeroSpeed", 120.0, 0.0, 16, 0, 0, 120.0, false, 6000, 18 },
        { "speedNotANumber", 120.0, notANumber, 16, 0, 0, 120.0, false, 6000, 18 },
        { "hugeStartWait", 120.0, 1.0, 16, 0, 1000000, 120.0, true, 6000, 22 },
    };

    class MidiExportPlanTest : public testing::TestWithParam<PlanCase> {};
}

TEST_P (MidiExportPlanTest, blockLengthAndCount)
{
    const auto& c = GetParam();
    // The arguments are tempo, speed, steps, steps left ringing, and the start wait in hundredths
    // of a sixteenth.
    const MidiExportPlan plan (c.bpm, c.speed, c.steps, c.ringSteps, c.offlineDelay);

    // Going by the table, a zero, negative or non-finite tempo becomes 125, and a positive one is
    // clamped to the range 1 to 999.
    EXPECT_EQ (plan.bpm, c.expectedBpm);
    // A speed of zero or NaN is unusable, and the block length is then the one for speed 1: 6000
    // at tempo 120.
    EXPECT_EQ (plan.speedUsable, c.speedUsable);
    // The block length is truncated and equals 720000 / (bpm x speed) throughout the table: 90 and
    // 0.75 give 10666.67, stored as 10666.
    EXPECT_EQ (plan.blockLength, c.blockLength);
    EXPECT_EQ (plan.steps, c.steps);
    // Steps, ringing steps, two steps of rounding and the wait are counted in blocks of the
    // truncated length and rounded up. For 90 and 0.75: 12 + 2 + 2 steps, plus a 400 wait of 4
    // sixteenths, which is 3 steps at 0.75, make 19 steps of 10666.67, just over 19 blocks of
    // 10666, so 20. The huge wait gives 22, only four more than the 18 with no wait, so the wait
    // counted is bounded.
    EXPECT_EQ (plan.maxBlocks, c.maxBlocks);
}

INSTANTIATE_TEST_SUITE_P (MidiExport, MidiExportPlanTest, testing::ValuesIn (planCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (MidiExportTest, offlineEngineLeavesTheSongTempoAlone)
{
    // A stopped host that reports 90 bpm; feeding a block with this position to the live engine is
    // what moves the song's tempo, as the last check shows.
    const juce::Optional<juce::AudioPlayHead::PositionInfo> hostPosition (stoppedWithTempo (90.0));

    // The offline engine plays a copy taken under the lock, so any tempo it takes would land in
    // the copy only.
    SongCopy copy (*settings, SongCopy::Extent::wholeSong);
    underLock ([&copy] { copy.take(); });
    ArpEngine offline (*settings, copy.song);
    offline.setHeldNotes ({ 60 });
    EventList events;
    offline.processBlock (hostPosition, 48000, 512, events);

    EXPECT_TRUE (offline.isArpRunning());
    // The copy and the live song both stay at the fixture's 125, even though the offline engine
    // ran a block against a host tempo of 90.
    EXPECT_EQ (copy.song.bpm.load(), 125.0);
    EXPECT_EQ (song.bpm.load(), 125.0);

    // The same block through the live engine, under the lock, does move the song to 90, so the
    // earlier checks show the offline engine leaving the tempo alone, not a block that moves
    // nothing.
    underLock ([&] { settings->engine.processBlock (hostPosition, 48000, 512, events); });
    EXPECT_EQ (song.bpm.load(), 90.0);
}

//==============================================================================
// The file and its folder

TEST_F (MidiExportTest, fileLandsInAPrivateFolderUnderTheTemporaryFolder)
{
    setChord ({ 60 });
    settings->midiExportSource = 3;

    const juce::File file (settings->exportMidiFile());

    // The file is Zelk.mid inside the per-user folder, and that folder sits directly in this
    // test's temporary folder.
    EXPECT_EQ (file, privateFolderIn (temporaryFolder.get()).getChildFile ("Zelk.mid"));
    EXPECT_TRUE (PrivateTempFolder::isPrivateFolder (file.getParentDirectory()));
    // Counting with hidden files left out and then with them included both find one entry, so no
    // hidden temporary file or other leftover stays beside the export.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                | juce::File::ignoreHiddenFiles), 1);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // The next export finds the same folder and writes the same file.
    EXPECT_EQ (settings->exportMidiFile(), file.getFullPathName());
}

TEST_F (MidiExportTest, shorterExportLeavesNoBytesOfTheLongerOne)
{
    settings->midiExportSource = 3;
    settings->midiExportSteps = 64;
    // A 64-step export of eight notes makes a far larger file than the one-note, 16-step export
    // that follows to the same path.
    setChord ({ 60, 62, 64, 65, 67, 69, 71, 72 });
    const juce::File longFile (settings->exportMidiFile());
    const auto longSize = longFile.getSize();

    settings->midiExportSteps = 16;
    setChord ({ 60 });
    const juce::File shortFile (settings->exportMidiFile());

    EXPECT_EQ (shortFile, longFile);
    EXPECT_LT (shortFile.getSize(), longSize);
    // Matching a fresh render shows that the second write replaced the whole file, rather than
    // writing over its start and keeping the longer file's tail.
    EXPECT_EQ (readBytes (shortFile), midiFileBytes (settings->renderMidiExport()));
}

TEST_F (MidiExportTest, unwritableTemporaryFolderGivesAnEmptyPath)
{
    // Two temporary folders that cannot hold the private folder: a path that does not exist and a
    // plain file.
    const auto plainFile = temporaryFolder.get().getChildFile ("plain");
    plainFile.replaceWithText ("x");

    for (const auto& target : { temporaryFolder.get().getChildFile ("missing"), plainFile })
    {
        SCOPED_TRACE (target.getFullPathName());
        temporaryFolder.pointAt (target);
        setChord ({ 60 });
        settings->midiExportSource = 3;

        // The export gives an empty path instead of creating the missing temporary folder, and
        // leaves nothing at the private folder's path.
        EXPECT_EQ (settings->exportMidiFile(), juce::String());
        EXPECT_FALSE (privateFolderIn (target).exists());
    }
}

namespace
{
    /** What another user could leave at the private folder's path beforehand. */
    enum class Planted { linkToFolder, linkToMissingFolder, openFolder, plainFile, foreignFolder };

    class PlantedPathTest : public MidiExportTest, public testing::WithParamInterface<Planted> {};
}

TEST_P (PlantedPathTest, isNeverWrittenThrough)
{
    // The path the export would choose on its own; each case puts something there first.
    const auto path = privateFolderIn (temporaryFolder.get());
    const auto decoy = temporaryFolder.get().getChildFile ("decoy");
    const auto pathText = path.getFullPathName().toStdString();

    switch (GetParam())
    {
        case Planted::linkToFolder:
            // The folder it points to would pass as private: only the link gives it away.
            ASSERT_TRUE (decoy.createDirectory());
            // 0700 makes the target look like a real private folder, both owned by this user and
            // closed to others.
            ASSERT_EQ (::chmod (decoy.getFullPathName().toRawUTF8(), 0700), 0);
            ASSERT_EQ (::symlink (decoy.getFullPathName().toRawUTF8(), pathText.c_str()), 0);
            break;

        case Planted::linkToMissingFolder:
            // A dangling link: following it would create the folder at the decoy path.
            ASSERT_EQ (::symlink (decoy.getFullPathName().toRawUTF8(), pathText.c_str()), 0);
            break;

        case Planted::openFolder:
            ASSERT_TRUE (path.createDirectory());
            // chmod after creation gets past the umask, so the folder is open to every user.
            ASSERT_EQ (::chmod (pathText.c_str(), 0777), 0);
            break;

        case Planted::plainFile:
            ASSERT_TRUE (path.replaceWithText ("x"));
            break;

        case Planted::foreignFolder:
            ASSERT_TRUE (path.createDirectory());
            ASSERT_EQ (::chmod (pathText.c_str(), 0700), 0);

            // Handing the folder to another user and group id needs privileges, so unprivileged
            // runs skip this case.
            if (::chown (pathText.c_str(), 65534, 65534) != 0)
                GTEST_SKIP() << "handing a folder to another user needs privileges";
            break;
    }

    setChord ({ 60 });
    settings->midiExportSource = 3;
    const juce::File file (settings->exportMidiFile());

    // In every case the export still writes its file, in a folder that passes the private check,
    // is not the planted path and sits directly in the temporary folder, and nothing is written
    // through a link to the decoy.
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (PrivateTempFolder::isPrivateFolder (file.getParentDirectory()));
    EXPECT_NE (file.getParentDirectory(), path);
    EXPECT_EQ (file.getParentDirectory().getParentDirectory(), temporaryFolder.get());
    EXPECT_FALSE (decoy.getChildFile ("Zelk.mid").exists());
    // The content is the same as with nothing planted: one note lasting 16 steps, ending at 1920.
    EXPECT_EQ (readTrack (file), (std::vector<TrackEvent> { nameEvent ("A"), at (0.0, 0x90, 60, 127), at (1920.0, 0x80, 60, 127) }));
}

INSTANTIATE_TEST_SUITE_P (MidiExport, PlantedPathTest,
                          testing::Values (Planted::linkToFolder, Planted::linkToMissingFolder, Planted::openFolder,
                                           Planted::plainFile, Planted::foreignFolder));

//==============================================================================
// The current chain played by the export's own engine

namespace
{
    // Settings for playing pattern 0 through the offline engine: the minimum length, the start
    // wait in hundredths of a sixteenth, the song speed and the last row's gate in hundredths of a
    // step.
    struct PatternCase
    {
        const char* name;
        int exportSteps;
        int offlineDelay;
        float speed;
        int lastRowGate;
    };

    // A 16-step pattern whose row r plays held note 1 with velocity 10 + r for a whole step.
    const std::vector<PatternCase> patternCases {
        { "sixteenSteps", 16, 25, 1.0f, 100 },
        { "thirtyTwoStepsPlayThePatternTwice", 32, 25, 1.0f, 100 },
        { "longStartWaitKeepsTheLastRows", 16, 400, 1.0f, 100 },
        { "noStartWait", 16, 0, 1.0f, 100 },
        { "speedTwoHalvesTheTicks", 16, 25, 2.0f, 100 },
        { "speedHalfDoublesTheTicks", 32, 400, 0.5f, 100 },
        { "lastRowRingsPastTheEnd", 16, 25, 1.0f, 400 },
    };

    class PatternExportTest : public MidiExportTest, public testing::WithParamInterface<PatternCase>
    {
    protected:
        /** Row r plays the given held note with velocity 10 + r, a step long. */
        void fillRows (int patternIndex, int noteIndex)
        {
            const AppSettings::SongEdit lock (*settings);

            // Rows are numbered from 0, so a 16-row pattern plays velocities 10 to 25.
            for (auto* row : pattern (patternIndex).getRows())
            {
                // The cell's note is an index into the held notes counted from 1: index 1 plays
                // the chord's first note, 60 in these tests.
                raw (row->getCell (0)).note = noteIndex;
                raw (*row).vel = 10 + row->getIndex();
                raw (*row).gate = 100;
            }
        }
    };
}

TEST_P (PatternExportTest, everyRowPlaysAndEveryNoteEnds)
{
    const auto& c = GetParam();
    fillRows (0, 1);
    {
        const AppSettings::SongEdit lock (*settings);
        raw (*pattern (0).getRow (15)).gate = c.lastRowGate;
    }
    song.offlineDelaySteps = c.offlineDelay;
    song.speed = c.speed;
    setChord ({ 60 });
    settings->midiExportSource = 2;
    settings->midiExportSteps = c.exportSteps;

    // Ticks scale with 1 / speed: a step is 60 ticks at speed 2 and 240 ticks at speed 0.5.
    const auto tick = [&c] (double steps) { return steps * 120.0 / c.speed; };
    std::vector<TrackEvent> expected { nameEvent ("A") };

    for (int s = 0; s < c.exportSteps; ++s)
    {
        // Each whole-step note ends on the tick where the next one starts, and the note-off is
        // listed before the note-on at that tick.
        if (s > 0)
            expected.push_back (at (tick (s), 0x80, 60, 0));

        // s % 16 repeats the velocities when 32 steps play the pattern twice; the first note-on is
        // at tick 0 whatever the start wait.
        expected.push_back (at (tick (s), 0x90, 60, 10 + s % 16));
    }

    // The last note ends at its gate. 100 ends it at the export's end; 400 ends it three steps
    // later, at 16 - 1 + 4 = 19 steps, 2280 ticks at speed 1, so the export runs past its length
    // until that note ends.
    expected.push_back (at (tick (c.exportSteps - 1 + c.lastRowGate / 100.0), 0x80, 60, 0));

    EXPECT_EQ (exportTrack(), expected);
}

INSTANTIATE_TEST_SUITE_P (MidiExport, PatternExportTest, testing::ValuesIn (patternCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (PatternExportTest, unusableTempoPlaysAsAUsableOne)
{
    fillRows (0, 1);
    setChord ({ 60, 64 });
    settings->midiExportSource = 2;
    song.bpm = 120.0;
    // The render at 120 bpm is the reference; more than 100 bytes shows notes were played, not
    // just a name written.
    const auto reference = midiFileBytes (settings->renderMidiExport());
    ASSERT_GT (reference.size(), 100u);

    for (auto bpm : { 0.0, -120.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e9, 1.0e-9 })
    {
        SCOPED_TRACE (bpm);
        song.bpm = bpm;
        // Each unusable tempo, including ones the plan clamps or replaces, gives the same bytes as
        // 120, so the file's ticks follow the steps and not the tempo.
        EXPECT_EQ (midiFileBytes (settings->renderMidiExport()), reference);
    }
}

TEST_F (PatternExportTest, nothingPlaysWhenTheEngineCannotRun)
{
    fillRows (0, 1);
    setChord ({ 60 });
    settings->midiExportSource = 2;

    struct Case { const char* name; float speed; bool runSwitch; bool capture; };

    // Zero or negative speed, the run switch off and MIDI capture on each keep the offline engine
    // from playing; the file still holds the name, and the live engine must not be asked for all
    // notes off.
    for (const auto& c : { Case { "zero speed", 0.0f, true, false }, Case { "negative speed", -1.0f, true, false },
                           Case { "run switch off", 1.0f, false, false }, Case { "capture on", 1.0f, true, true } })
    {
        SCOPED_TRACE (c.name);
        song.speed = c.speed;
        settings->runSwitch = c.runSwitch;
        settings->midiCaptureActive = c.capture;

        EXPECT_EQ (exportTrack(), std::vector<TrackEvent> { nameEvent ("A") });
        EXPECT_FALSE (settings->allNotesOffRequested.load());
    }
}

// The export's engine plays a copy of the chain: nothing live changes, so the editor has nothing
// to redraw and the host's parameters nothing to follow.
TEST_F (PatternExportTest, chainPlaysFromItsStartAndTheLiveEngineIsLeftAlone)
{
    makeChain ({ false, true }, { 8, 8 });
    fillRows (0, 1);
    fillRows (1, 2);
    select (1);
    setChord ({ 60, 64 });
    settings->midiExportSource = 2;
    settings->midiExportSteps = 0;

    auto& live = settings->engine;
    auto& uiSync = settings->uiSync;
    record (juce::MidiMessage (0x90, 50, 100), 0, 0, 0.0);
    {
        const AppSettings::SongEdit lock (*settings);
        settings->pendingOutput.push_back (juce::MidiMessage::controllerEvent (1, 7, 100));
    }
    uiSync.playingStep = 3;
    uiSync.displayShowing = true;
    // Any change in this count means the host parameters were pushed during the export.
    const auto callsBefore = patternChangedCalls;

    // Clearing every change flag first means any flag found raised afterwards was raised by the
    // export.
    for (int flag = 0; flag < UiSync::numFlags; ++flag)
        uiSync.clear ((UiSync::Flag) flag);

    const auto track = exportTrack();

    // Pattern A's rows play held note 1, then B's play held note 2; the name is B's.
    ASSERT_EQ (track.size(), 33u);
    EXPECT_EQ (track[0], nameEvent ("B"));

    // Note-ons sit at odd indexes because each one after the first follows the previous note-off.
    // The first 8 steps play held note 1 (60) and the next 8 play held note 2 (64), each pattern's
    // rows starting again at velocity 10.
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (track[(size_t) (2 * s + 1)].bytes, (Bytes { 0x90, s < 8 ? 60 : 64, 10 + s % 8 })) << s;

    // After the export, the live state is what was set before it: B still current, the one
    // recorded message and the one pending controller, step 3 showing, the saved chord, no held
    // notes, tempo 125 and no UI events.
    EXPECT_EQ (currentIndex(), 1);
    EXPECT_EQ (live.recordedMessages.size(), 1u);
    EXPECT_EQ (settings->pendingOutput.size(), 1u);
    EXPECT_FALSE (settings->allNotesOffRequested.load());
    EXPECT_EQ (uiSync.playingStep.load(), 3);
    EXPECT_EQ (uiSync.getNumEvents(), 0);
    EXPECT_EQ (live.savedHeldNotes[0], (std::vector<int> { 60, 64 }));
    EXPECT_TRUE (live.getHeldNotes().empty());
    EXPECT_EQ (song.bpm.load(), 125.0);
    EXPECT_EQ (patternChangedCalls, callsBefore) << "the host parameters were pushed";

    for (int flag = 0; flag < UiSync::numFlags; ++flag)
        EXPECT_FALSE (uiSync.isRaised ((UiSync::Flag) flag)) << "change flag " << flag;
}
