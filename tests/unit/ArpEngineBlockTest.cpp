/*
 * Drives one ArpEngine block at a time, as the processor does, and checks which MIDI events each
 * block leaves in the list. It covers the run switch, the hold and run pedals, all-notes-off,
 * queued output, capture, host tempo, empty blocks and an absurd tempo. BlockEntryTest stamps
 * messages with sample positions, runs processBlock at 48000 Hz under SongEdit, and turns what
 * remains into Out records so whole outputs compare with ==. The InputFlood cases go through
 * ProcessorRunTest instead: a held chord, a flood of releases and a later D across many blocks,
 * checking what sounds afterwards.
 */
#include "EngineRunFixture.h"
#include "core/model/SongCopy.h"
#include <gtest/gtest.h>

namespace
{
    using Bytes = std::vector<int>;

    // One event left in the list: its sample, its raw bytes, and whether it is flagged
    // passThrough.
    struct Out
    {
        int sample;
        Bytes bytes;
        bool passThrough;

        bool operator== (const Out& other) const
        {
            return sample == other.sample && bytes == other.bytes && passThrough == other.passThrough;
        }
    };

    // Lets gtest print an Out as "@sample", then its bytes, then " pass" when flagged, so a failed
    // comparison shows readable events.
    void PrintTo (const Out& out, std::ostream* os)
    {
        *os << "@" << out.sample << " ";
        printBytes (out.bytes, os);
        *os << (out.passThrough ? " pass" : "");
    }

    class BlockEntryTest : public testing::Test
    {
    protected:
        ArpEngine& engine()    { return settings.engine; }

        /** Runs one block of the live engine and tells what it leaves in the list. */
        std::vector<Out> run (std::initializer_list<std::pair<juce::MidiMessage, int>> input,
                              juce::Optional<juce::AudioPlayHead::PositionInfo> position = playingAt (0.0, 120.0),
                              int numSamples = 512)
        {
            // Input messages are stamped with their sample and put in the list. processBlock
            // leaves its output in that same list, which is read back below.
            EventList events;

            for (const auto& [message, sample] : input)
                events.emplace_back (message.withTimeStamp (sample));

            {
                // As the processor holds it around the engine's block.
                const AppSettings::SongEdit lock (settings);
                // 48000 is the sample rate; numSamples may be 0 to test blocks without samples.
                engine().processBlock (position, 48000, numSamples, events);
            }

            std::vector<Out> out;

            for (const auto& e : events)
                out.push_back ({ e.samplePosition, bytesOf (e.message), e.passThrough });

            return out;
        }

        // Puts a note-on and its note-off straight into the engine's schedule, both with the same
        // new id, the off due at offStep and hundredth 0. Tests use it to have a note already
        // scheduled when something stops the engine.
        void scheduleNote (int note, int offStep)
        {
            MidiMessageEx on (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
            MidiMessageEx off (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0));
            on.id = off.id = juce::Uuid();
            off.step = offStep;
            off.hundredth = 0;
            engine().scheduledMessages.push_back (on);
            engine().scheduledMessages.push_back (off);
        }

        static juce::MidiMessage noteOn (int note, int channel = 1)   { return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100); }
        static juce::MidiMessage noteOff (int note, int channel = 1)  { return juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0); }
        // Controller 64, the sustain controller, whose effect here depends on
        // settings.sustainPedal.
        static juce::MidiMessage pedal (int value)                    { return juce::MidiMessage::controllerEvent (1, 64, value); }

        // home is declared before settings, so it is built first and removed last.
        ScopedTemporaryHome home;
        AppSettings settings;
    };
}

TEST_F (BlockEntryTest, runSwitchOffEndsSoundingNotesAndForgetsEverything)
{
    run ({ { noteOn (60), 0 } });
    scheduleNote (60, 3);
    settings.runSwitch = false;
    settings.noteOffForAll128 = true;

    const auto out = run ({});

    // First comes one note-off for the scheduled 60. Next is an all-notes-off (0xb0 0x7b 0 is
    // controller 123 on channel 1), then 128 note-offs because noteOffForAll128 was set. All but
    // the first are flagged as passed through.
    ASSERT_EQ (out.size(), 2u + 128u);
    EXPECT_EQ (out[0], (Out { 0, { 0x80, 60, 0 }, false }));
    EXPECT_EQ (out[1], (Out { 0, { 0xb0, 0x7b, 0 }, true }));

    for (int n = 0; n < 128; ++n)
        EXPECT_EQ (out[2 + (size_t) n], (Out { 0, { 0x80, n, 0 }, true }));

    EXPECT_TRUE (engine().getHeldNotes().empty());
    EXPECT_TRUE (engine().quantisedNotes.empty());
    EXPECT_TRUE (engine().scheduledMessages.empty());
    // Both request flags are cleared once used, so the next block sends nothing more.
    EXPECT_FALSE (settings.allNotesOffRequested);
    EXPECT_FALSE (settings.noteOffForAll128);
    EXPECT_FALSE (engine().isArpRunning());

    // The engine is now idle, and with the run switch still off the notes go straight through at
    // their own samples.
    EXPECT_EQ (run ({ { noteOn (62), 10 }, { noteOff (62), 20 } }),
               (std::vector<Out> { { 10, { 0x90, 62, 100 }, false }, { 20, { 0x80, 62, 0 }, false } }));
}

TEST_F (BlockEntryTest, runSwitchOnSendsEveryPressedKeyAgain)
{
    engine().addPressedKey (noteOn (60, 3));
    engine().addPressedKey (noteOn (64));
    settings.runSwitch = false;
    run ({});

    // Turning the run switch back on sends a note-off for each pressed key, 60 and 64, both on
    // channel 1 even though 60 was pressed on channel 3. The arpeggiator also starts.
    settings.runSwitch = true;
    const auto out = run ({});

    EXPECT_TRUE (engine().isArpRunning());
    EXPECT_EQ (out, (std::vector<Out> { { 0, { 0x80, 60, 0 }, true }, { 0, { 0x80, 64, 0 }, true } }));
}

TEST_F (BlockEntryTest, holdTogglePedalFlipsHoldModeOncePerBlockAndPasses)
{
    settings.sustainPedal = 2;

    // sustainPedal 2 makes controller 64 a hold toggle. Two presses in one block, 127 then 100,
    // flip hold only once, and both controller messages stay in the output.
    const auto out = run ({ { pedal (127), 0 }, { pedal (100), 100 } });
    EXPECT_TRUE (settings.song.holdMode);
    EXPECT_EQ (out.size(), 2u);

    // Letting the pedal go flips nothing.
    run ({ { pedal (0), 0 } });
    EXPECT_TRUE (settings.song.holdMode);

    run ({ { noteOn (60), 0 } });
    // While the arpeggiator runs, a press flips hold back off and still goes out at its sample,
    // not flagged.
    const auto whileRunning = run ({ { pedal (127), 5 } });
    EXPECT_FALSE (settings.song.holdMode);
    EXPECT_EQ (only (whileRunning, 0xb0), (std::vector<Out> { { 5, { 0xb0, 64, 127 }, false } }));
}

TEST_F (BlockEntryTest, anOfflineEnginesHoldTogglePedalLatchesItsOwnNotesAndLeavesTheLiveOnesAlone)
{
    settings.sustainPedal = 2;
    run ({ { noteOn (60), 0 }, { noteOn (64), 0 } });
    const auto liveNotes = engine().getHeldNoteNumbers (false);

    // A copy of the whole song, taken under SongLock, gives the offline engine its own song with
    // its own holdMode.
    SongCopy copy (settings, SongCopy::Extent::wholeSong);

    {
        const AppSettings::SongLock lock (settings);
        copy.take();
    }

    ArpEngine offline (settings, copy.song);
    offline.setHeldNotes ({ 67, 72 });
    offline.setHeldNoteLatched (0, false, false);

    EventList events { MidiMessageEx (pedal (127)) };
    // Run stopped, the pedal turns hold on in the copy and latches the offline engine's notes. The
    // live song's hold flag and its held 60 and 64 stay as they were.
    offline.processBlock (stoppedWithTempo (120.0), 48000, 512, events);

    EXPECT_TRUE (copy.song.holdMode.load());
    EXPECT_TRUE (offline.areAllHeldNotesLatched());
    EXPECT_FALSE (settings.song.holdMode.load());
    EXPECT_EQ (engine().getHeldNoteNumbers (false), liveNotes);
    EXPECT_FALSE (engine().areAllHeldNotesLatched());
}

TEST_F (BlockEntryTest, thruPedalPassesWhileNotesAreConsumed)
{
    // With sustainPedal as constructed, the notes go into the arpeggiator and leave no note-on in
    // this block. The pedal passes at sample 7, not flagged.
    const auto out = run ({ { noteOn (60), 0 }, { pedal (127), 7 }, { noteOn (64), 9 } });

    EXPECT_TRUE (engine().isArpRunning());
    EXPECT_EQ (only (out, 0x90), std::vector<Out>());
    EXPECT_EQ (only (out, 0xb0), (std::vector<Out> { { 7, { 0xb0, 64, 127 }, false } }));
}

TEST_F (BlockEntryTest, allNotesOffControllerOnAnyChannelForgetsEverythingAndPasses)
{
    run ({ { noteOn (60), 0 } });
    scheduleNote (60, 4);

    const auto out = run ({ { juce::MidiMessage::controllerEvent (5, 123, 0), 30 } });

    // The incoming controller 123 on channel 5 (status 0xb4) stays at sample 30. The engine then
    // adds its own all-notes-off on channel 1 at sample 0, flagged. Unlike the run switch, no
    // note-off for the scheduled 60 goes out.
    EXPECT_EQ (out, (std::vector<Out> { { 30, { 0xb4, 123, 0 }, false }, { 0, { 0xb0, 123, 0 }, true } }));
    EXPECT_TRUE (engine().getHeldNotes().empty());
    EXPECT_TRUE (engine().quantisedNotes.empty());
    EXPECT_TRUE (engine().scheduledMessages.empty());
    EXPECT_TRUE (settings.uiSync.isRaised (UiSync::heldNotesChanged));
}

TEST_F (BlockEntryTest, noteOffsForAllNotesGoOutOnlyWithAnAllNotesOff)
{
    settings.noteOffForAll128 = true;
    // noteOffForAll128 alone sends nothing. With allNotesOffRequested the block sends 129
    // messages: the all-notes-off and 128 note-offs.
    EXPECT_TRUE (run ({}).empty());

    settings.allNotesOffRequested = true;
    EXPECT_EQ (run ({}).size(), 129u);
}

TEST_F (BlockEntryTest, queuedOutgoingMessagesGoOutAtTheirTimeStamps)
{
    {
        // pendingOutput is shared with the block, so it is filled under engineLock.
        const CheckedLock::ScopedLockType lock (engine().engineLock);
        settings.pendingOutput.push_back (juce::MidiMessage::controllerEvent (1, 7, 64));
        settings.pendingOutput.push_back (juce::MidiMessage::controllerEvent (1, 10, 1).withTimeStamp (3));
    }

    // The note-on becomes arpeggiator input and sends nothing this block. The queued controllers
    // go out at their own timestamps, 0 and 3, flagged, and the queue empties.
    EXPECT_EQ (run ({ { noteOn (60), 0 } }),
               (std::vector<Out> { { 0, { 0xb0, 7, 64 }, true }, { 3, { 0xb0, 10, 1 }, true } }));
    EXPECT_TRUE (settings.pendingOutput.empty());
}

TEST_F (BlockEntryTest, aLongQueueGoesOutOverSeveralBlocksInItsOrder)
{
    constexpr int queued = 2500;

    {
        const CheckedLock::ScopedLockType lock (engine().engineLock);

        // Each message differs, being controller 1 + i / 128 with value i % 128; message 300 is
        // controller 3, value 44. The order can therefore be checked by content.
        for (int i = 0; i < queued; ++i)
            settings.pendingOutput.push_back (juce::MidiMessage::controllerEvent (1, 1 + i / 128, i % 128));
    }

    std::vector<Out> sent;
    std::vector<size_t> perBlock;

    // The cap of 10 blocks ends the loop if the queue never drains.
    while (! settings.pendingOutput.empty() && perBlock.size() < 10)
    {
        const auto out = run ({});
        sent.insert (sent.end(), out.begin(), out.end());
        perBlock.push_back (out.size());
    }

    // At most 1024 queued messages go out per block: 1024 + 1024 + 452 = 2500.
    EXPECT_EQ (perBlock, (std::vector<size_t> { 1024, 1024, 452 }));
    ASSERT_EQ (sent.size(), (size_t) queued);

    for (int i = 0; i < queued; ++i)
        EXPECT_EQ (sent[(size_t) i].bytes, (Bytes { 0xb0, 1 + i / 128, i % 128 })) << i;
}

TEST_F (BlockEntryTest, captureKeepsTheArpeggiatorIdleAndNotesHeld)
{
    run ({ { noteOn (60), 0 } });
    scheduleNote (60, 2);
    // With capture on, the new 64 passes at sample 40 and is held, and the scheduled 60 ends at
    // sample 0. The arpeggiator stays off, nothing is quantised and blockCounter stays at INT_MIN.
    settings.midiCaptureActive = true;

    const auto out = run ({ { noteOn (64), 40 } });

    EXPECT_FALSE (engine().isArpRunning());
    EXPECT_EQ (out, (std::vector<Out> { { 40, { 0x90, 64, 100 }, false }, { 0, { 0x80, 60, 0 }, false } }));
    EXPECT_TRUE (engine().containsHeldNote (64));
    EXPECT_TRUE (engine().quantisedNotes.empty());
    EXPECT_EQ (engine().blockCounter, INT_MIN);
}

TEST_F (BlockEntryTest, idleInputOnlyUpdatesTheHeldNotes)
{
    // With the run switch off the engine is idle. Notes pass through but still update the held
    // notes, and a note-off on channel 9 still removes 60.
    settings.runSwitch = false;
    run ({});

    EXPECT_EQ (run ({ { noteOn (60), 1 }, { noteOn (67), 2 } }).size(), 2u);
    EXPECT_EQ (engine().getHeldNoteNumbers (true), (juce::Array<int> { 60, 67 }));

    run ({ { noteOff (60, 9), 3 } });
    EXPECT_EQ (engine().getHeldNoteNumbers (true), (juce::Array<int> { 67 }));
}

TEST_F (BlockEntryTest, hostTempoReachesTheSongOnlyWhenItIsUsable)
{
    // Without position info the song keeps its tempo of 125. The host's 140 is taken, and a zero,
    // negative, NaN or infinite tempo leaves 140 in place.
    run ({}, juce::nullopt);
    EXPECT_EQ (settings.song.bpm, 125.0);

    run ({}, playingAt (0.0, 140.0));
    EXPECT_EQ (settings.song.bpm, 140.0);

    for (const auto bad : { 0.0, -120.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        run ({}, playingAt (0.0, bad));
        EXPECT_EQ (settings.song.bpm, 140.0);
    }
}

TEST_F (BlockEntryTest, runArpPedalStartsTheArpeggiatorAndIsConsumed)
{
    // sustainPedal 1 makes controller 64 a run pedal: pressing it starts the arpeggiator, and the
    // controller is not passed on.
    settings.sustainPedal = 1;

    EXPECT_TRUE (run ({ { pedal (127), 0 } }).empty());
    EXPECT_TRUE (engine().isArpRunning());

    // 40 blocks of 512 samples, about 0.43 s at 48000 Hz. The arpeggiator keeps running while the
    // pedal is held with no notes, and stops within the same span once the pedal is released.
    for (int block = 0; block < 40; ++block)
        run ({});

    EXPECT_TRUE (engine().isArpRunning());

    EXPECT_TRUE (run ({ { pedal (0), 0 } }).empty());

    for (int block = 0; block < 40; ++block)
        run ({});

    EXPECT_FALSE (engine().isArpRunning());
}

TEST_F (BlockEntryTest, newChordInHoldModeReplacesTheLatchedOne)
{
    {
        // Hold mode is changed under SongEdit.
        const AppSettings::SongEdit lock (settings);
        settings.song.setHoldMode (true);
    }

    run ({ { noteOn (60), 0 }, { noteOn (64), 0 } });
    run ({ { noteOff (60), 0 }, { noteOff (64), 0 } });

    // 20 empty blocks let the chord's quantised notes be placed, so the new note arrives while the
    // arpeggiator is already running.
    for (int block = 0; block < 20; ++block)
        run ({});

    ASSERT_TRUE (engine().quantisedNotes.empty());
    ASSERT_TRUE (engine().isArpRunning());

    // A new note after the chord was released drops the latched 60 and 64.
    run ({ { noteOn (67), 0 } });

    EXPECT_FALSE (engine().containsHeldNote (60));
    EXPECT_FALSE (engine().containsHeldNote (64));
}

// A block without samples has no sample for anything to go out on: what it brings and what it
// would start wait for the next block that has samples, and go out at its first sample.
TEST_F (BlockEntryTest, aBlockWithoutSamplesSendsNothingAndItsInputWaitsForTheNextBlock)
{
    settings.pendingOutput.push_back (juce::MidiMessage::controllerEvent (1, 20, 5));

    EXPECT_TRUE (run ({ { noteOn (60), 0 }, { juce::MidiMessage::controllerEvent (1, 1, 9), 0 } }, playingAt (0.0, 120.0), 0).empty());
    EXPECT_FALSE (engine().isArpRunning());
    EXPECT_EQ (settings.pendingOutput.size(), 1u);

    // The next block takes both 60, from the empty block, and 64 at sample 100 as input. The
    // waiting controller 1 goes out at sample 0 unflagged, then the queued controller 20 flagged.
    const auto out = run ({ { noteOn (64), 100 } });

    EXPECT_TRUE (engine().isArpRunning());
    EXPECT_EQ (only (out, 0x90), std::vector<Out>()) << "both notes are the arpeggiator's input";
    EXPECT_EQ (only (out, 0xb0), (std::vector<Out> { { 0, { 0xb0, 1, 9 }, false }, { 0, { 0xb0, 20, 5 }, true } }));
    ASSERT_EQ (engine().quantisedNotes.size(), 2u);
    // 60 is placed first, on step 0 at hundredth 0, as if it had come at this block's first
    // sample.
    EXPECT_EQ (engine().quantisedNotes[0].message.message.getNoteNumber(), 60);
    EXPECT_EQ (engine().quantisedNotes[0].actualStep, 0);
    EXPECT_EQ (engine().quantisedNotes[0].hundredth, 0);
}

TEST_F (BlockEntryTest, aStopInABlockWithoutSamplesGoesOutWithTheNextBlock)
{
    run ({ { noteOn (60), 0 } });
    scheduleNote (60, 3);
    settings.runSwitch = false;

    // The stop in the empty block sends nothing. The next block sends the note-off for the
    // scheduled 60 and the all-notes-off, as the run-switch test does in one block.
    EXPECT_TRUE (run ({}, playingAt (0.0, 120.0), 0).empty());
    EXPECT_EQ (run ({}), (std::vector<Out> { { 0, { 0x80, 60, 0 }, false }, { 0, { 0xb0, 0x7b, 0 }, true } }));
}

TEST_F (BlockEntryTest, beyondTheClocksTickCapAReleasedKeyStillStopsTheArpeggiator)
{
    // A step lasts 0.72 samples: a release late in a block falls on a step the clock passes over.
    const auto absurd = playingAt (0.0, 1.0e6);
    run ({ { noteOn (60), 0 } }, absurd);

    for (int block = 0; block < 10; ++block)
        run ({}, absurd);

    // The release at sample 300 lands between the steps the clock skips. Three more blocks must
    // still stop the arpeggiator and empty the quantised notes.
    run ({ { noteOff (60), 300 } }, absurd);

    for (int block = 0; block < 3; ++block)
        run ({}, absurd);

    EXPECT_FALSE (engine().isArpRunning());
    EXPECT_TRUE (engine().quantisedNotes.empty());
}

//==============================================================================================
// Floods of input through the processor (a host's MIDI panic, a controller gone wild): every key
// let go at the input is let go in the arpeggiator, however many messages a block brings and
// wherever in the block they fall. C E G are held from sample 0 under a pattern whose every row
// plays held notes 1 to 3; after the flood D is pressed at 42000 and let go at 66000, so from the
// flood on only D may play: on the beats at 48000, 54000 and 60000 (the song waits for the beat).
namespace
{
    // C, E and G, held from sample 0 and let go in the flood.
    constexpr int heldChord[] = { 60, 64, 67 };

    struct FloodCase
    {
        const char* name;
        std::vector<int> blockSizes;
        /** Note-ons of every note of every channel at 10000, before the releases; 0 for none. */
        int pressFlood;
        // The sample at which every release of the flood is sent.
        juce::int64 releaseAt;
        /** Releases in the block: C, E and G, and then (or before them) every other note of
            every channel, over and over. */
        int releaseCount;
        // True puts the chord's own releases after all the other releases; false puts them first.
        bool keysLast;
        // Releases are note-ons of velocity 0 instead of note-offs.
        bool velocityZero;
    };

    void PrintTo (const FloodCase& c, std::ostream* os)    { *os << c.name; }

    class InputFlood : public ProcessorRunTest,
                       public testing::WithParamInterface<FloodCase>
    {
    protected:
        void playChordRows()
        {
            for (int row = 0; row < Pattern::numRows; ++row)
                setRowNotes (0, row, { 1, 2, 3 });
        }

        /** The (channel, note) pairs of a flood, every note of every channel in turn, over and
            over; without the held chord's notes when asked. */
        static std::vector<std::pair<int, int>> floodKeys (int count, bool withoutChord)
        {
            std::vector<std::pair<int, int>> keys;

            // i runs on past skipped notes until count keys are kept. The channel is (i / 128) %
            // 16 + 1, so i = 200 gives channel 2, note 72, and after 16 channels it wraps back to
            // 1. Notes 60, 64 and 67 are skipped on every channel, not only channel 1.
            for (int i = 0; (int) keys.size() < count; ++i)
            {
                const auto note = i % 128;

                if (! withoutChord || std::find (std::begin (heldChord), std::end (heldChord), note) == std::end (heldChord))
                    keys.push_back ({ (i / 128) % 16 + 1, note });
            }

            return keys;
        }

        // MIDI treats a note-on of velocity 0 as a note-off, so both forms must release.
        static juce::MidiMessage releaseOf (int channel, int note, bool velocityZero)
        {
            return velocityZero ? juce::MidiMessage::noteOn (channel, note, (juce::uint8) 0)
                                : juce::MidiMessage::noteOff (channel, note);
        }
    };
}

TEST_P (InputFlood, noKeyLetGoComesBack)
{
    const auto& c = GetParam();
    blockSizes = c.blockSizes;
    playChordRows();

    for (auto note : heldChord)
        press (note, 0);

    for (const auto& [channel, note] : floodKeys (c.pressFlood, false))
        press (note, 10000, channel);

    const auto releaseChord = [&]
    {
        for (auto note : heldChord)
            send (c.releaseAt, releaseOf (1, note, c.velocityZero));
    };

    if (! c.keysLast)
        releaseChord();

    // releaseCount includes the chord's three releases, so the rest of the flood is releaseCount -
    // 3 keys without the chord's notes.
    for (const auto& [channel, note] : floodKeys (c.releaseCount - 3, true))
        send (c.releaseAt, releaseOf (channel, note, c.velocityZero));

    if (c.keysLast)
        releaseChord();

    press (62, 42000);
    release (62, 66000);

    const auto out = playUntil (80000);

    // Only note-ons from the release sample on are checked, so the chord's playing before the
    // flood does not count.
    EXPECT_EQ (noteOnsFrom (out, c.releaseAt), (std::vector<std::string> { "62@48000", "62@54000", "62@60000" }));
    EXPECT_EQ (notesLeftSounding (out), std::vector<int>());
    EXPECT_FALSE (model().engine.isArpRunning());
}

// Fields are name, block sizes, press flood, release sample, release count, keys last and velocity
// zero. Each case is named by its name field so failures read as the scenario.
INSTANTIATE_TEST_SUITE_P (Floods, InputFlood, testing::Values (
    FloodCase { "aPanicOfNoteOffsInsideAStep",             { 512 },  0,    28000, 2048, false, false },
    FloodCase { "aPanicOfVelocityZeroNoteOns",             { 512 },  0,    28000, 2048, false, true },
    FloodCase { "aPanicAsLongAsTheWaitingList",            { 512 },  0,    28000, 512,  false, false },
    FloodCase { "aPanicInALongBlock",                      { 4096 }, 0,    28000, 2048, false, false },
    FloodCase { "aPanicInBlocksOfOddSizes",                { 1000, 333, 64 }, 0, 28100, 2048, false, false },
    FloodCase { "aPanicOnAStepStart",                      { 512 },  0,    30000, 2048, false, false },
    FloodCase { "aThousandKeysPressedAndLetGo",            { 512 },  1000, 28000, 2048, false, false },
    FloodCase { "twoThousandKeysPressedAndLetGo",          { 512 },  2000, 28000, 2048, false, true },
    FloodCase { "theChordsReleasesBeyondTheBlocksInput",   { 512 },  0,    28000, 6000, true,  false },
    FloodCase { "velocityZeroBeyondTheBlocksInput",        { 4096 }, 0,    28000, 6000, true,  true },
    FloodCase { "beyondTheInputOfABlockWithoutSamples",    { 512, 0 }, 0,  28160, 6000, true,  false }),
    [] (const testing::TestParamInfo<FloodCase>& testInfo) { return std::string (testInfo.param.name); });

// All notes off after a block's input is full still forgets every note.
TEST_F (ProcessorRunTest, allNotesOffBeyondAFullBlockOfInputStillEndsTheChord)
{
    for (int row = 0; row < Pattern::numRows; ++row)
        setRowNotes (0, row, { 1, 2, 3 });

    for (auto note : heldChord)
        press (note, 0);

    // 6000 aftertouch messages on cycling channels and notes fill the block's input at 28000. The
    // all-notes-off after them arrives on channel 3, not the chord's channel 1.
    for (int i = 0; i < 6000; ++i)
        send (28000, juce::MidiMessage::aftertouchChange (1 + i % 16, i % 128, 10));

    send (28000, juce::MidiMessage::allNotesOff (3));
    press (62, 42000);
    release (62, 66000);

    const auto out = playUntil (80000);

    // D still plays on its three beats, and no chord note comes back or is left sounding.
    EXPECT_EQ (noteOnsFrom (out, 28000), (std::vector<std::string> { "62@48000", "62@54000", "62@60000" }));
    EXPECT_EQ (notesLeftSounding (out), std::vector<int>());
}
