/*
 * Tests the queue of timed display events between the audio side and the editor. It covers posting
 * note and step events with due times, merging equal posts, popping due events in posting order,
 * applying them to slot indicators and the playing row, raising change flags, and keeping the
 * queue bounded while no editor drains it. The fixture puts the queue's clock under the test's
 * control and marks the display as showing. Two helpers either act like the editor's refresh (pop,
 * apply, remove) or drain the queue without applying anything. Parameter tables cover note timing,
 * deduplication and applying events, and one test runs the real processor block by block to check
 * step-start due times.
 */
#include "TestSupport.h"
#include "Workload.h"
#include "core/engine/MidiMessageEx.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include <gtest/gtest.h>
#include <map>

namespace
{
    // The display time in milliseconds that every queue under test reads; tests move it forward to
    // make queued events fall due.
    double fakeNow = 0.0;
    double fakeClock() noexcept { return fakeNow; }

    // Each fixture resets the clock to this value, and the tables give due times relative to it.
    constexpr double startTime = 1000.0;

    /** Builds a model with HOME in a temporary folder, so the user's settings file is never
        touched, shows the display events as an open editor does, and puts their clock under
        the test's control. */
    class UiSyncTest : public testing::Test
    {
    protected:
        UiSyncTest()
        {
            // Installed before anything is posted, so every due time is measured against fakeNow
            // rather than real time.
            sync().clock = fakeClock;
            sync().displayShowing = true;
            // fakeNow is shared by all tests in the file and earlier tests leave it elsewhere, so
            // it is reset here.
            fakeNow = startTime;
        }

        UiSync& sync() { return settings->uiSync; }

        /** What the editor's refresh does: pops, applies and removes every due event. */
        std::vector<UiNoteEvent> applyDueEvents()
        {
            std::vector<UiNoteEvent> applied;

            // popDueEvent only looks at the first due event and leaves it queued (see
            // popsTheFirstDueEventInPostingOrder), so the removeEvent below is what lets this loop
            // end.
            while (const auto event = sync().popDueEvent())
            {
                sync().applyEvent (*event);
                sync().removeEvent (*event);
                applied.push_back (*event);
            }

            return applied;
        }

        /** Every queued event in posting order, taken out without being applied. */
        std::vector<UiNoteEvent> takeAllEvents()
        {
            // Jumping the clock far ahead makes every queued event due whatever its time; the
            // saved time is restored so the test's own clock is unchanged afterwards.
            const auto now = fakeNow;
            fakeNow = 1.0e12;
            std::vector<UiNoteEvent> taken;

            while (const auto event = sync().popDueEvent())
            {
                sync().removeEvent (*event);
                taken.push_back (*event);
            }

            fakeNow = now;
            return taken;
        }

        ScopedTemporaryHome home;
        std::unique_ptr<AppSettings> settings = std::make_unique<AppSettings>();
    };

    //==============================================================================================
    struct ExpectedEvent
    {
        // The numeric event type: 1 starts a step (moves the playing row), 2 lights a slot, 3 dims
        // it to half, 4 puts it out, as the apply table shows.
        int type;
        // Milliseconds after startTime at which the event falls due.
        double dueAfterNow;
    };

    struct NoteCase
    {
        const char* name;
        juce::MidiMessage message;
        // The note length in hundredths of a step; with 125 ms steps a length of 250 ends at 312.5
        // ms.
        int length;
        // The note's sample position inside its block, which delays every event of the note.
        int sampleOffset;
        // Zero means the sample clock has not started, and the offset then adds no delay.
        double samplesPerMs;
        std::vector<ExpectedEvent> expected;
    };

    // Runs the fixture once per NoteCase row of the table below.
    class UiSyncNoteEvents : public UiSyncTest, public testing::WithParamInterface<NoteCase> {};
    // googletest uses this to print a case by its name in failure messages.
    void PrintTo (const NoteCase& c, std::ostream* os)   { *os << c.name; }

    // Channel 1, middle C, velocity 100: a note-on that posts events.
    const auto noteOn = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
}

TEST_P (UiSyncNoteEvents, postsTheIndicatorEventsWithTheirDueTimes)
{
    const auto& c = GetParam();
    settings->engine.samplesPerMs = c.samplesPerMs;
    // 0.125 s per step is 125 ms, so half a step is 62.5 ms, the time of the type-3 event in the
    // table.
    settings->engine.secondsPerStep = 0.125;
    MidiMessageEx note (c.message);
    note.length = c.length;
    note.heldNoteIndex = 3;
    note.transposed = true;

    sync().postNoteEvents (note, c.sampleOffset);

    const auto events = takeAllEvents();
    ASSERT_EQ (events.size(), c.expected.size());

    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ (events[i].type, c.expected[i].type) << i;
        EXPECT_NEAR (events[i].due, startTime + c.expected[i].dueAfterNow, 1.0e-9) << i;
        EXPECT_EQ (events[i].value, 3) << i;
        EXPECT_TRUE (events[i].transposed) << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, UiSyncNoteEvents, testing::Values (
    NoteCase { "wholeStep", noteOn, 100, 0, 44.1, { { 2, 0.0 }, { 3, 62.5 }, { 4, 125.0 } } },
    NoteCase { "shortNoteEndsAfterHalfAStep", noteOn, 30, 0, 44.1, { { 2, 0.0 }, { 4, 62.5 } } },
    NoteCase { "halfStepNoteHasNoMark", noteOn, 50, 0, 44.1, { { 2, 0.0 }, { 4, 62.5 } } },
    NoteCase { "justOverHalfAStep", noteOn, 51, 0, 44.1, { { 2, 0.0 }, { 3, 62.5 }, { 4, 63.75 } } },
    NoteCase { "longNote", noteOn, 250, 0, 44.1, { { 2, 0.0 }, { 3, 62.5 }, { 4, 312.5 } } },
    NoteCase { "sampleOffsetLeadsByEightTenths", noteOn, 100, 441, 44.1, { { 2, 8.0 }, { 3, 70.5 }, { 4, 133.0 } } },
    NoteCase { "leadAt48kHz", noteOn, 30, 480, 48.0, { { 2, 8.0 }, { 4, 70.5 } } },
    NoteCase { "clockNotStartedGivesNoLead", noteOn, 100, 441, 0.0, { { 2, 0.0 }, { 3, 62.5 }, { 4, 125.0 } } },
    NoteCase { "velocityZeroPostsNothing", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 100, 0, 44.1, {} },
    NoteCase { "noteOffPostsNothing", juce::MidiMessage::noteOff (1, 60), 100, 0, 44.1, {} },
    NoteCase { "controllerPostsNothing", juce::MidiMessage::controllerEvent (1, 7, 100), 100, 0, 44.1, {} }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==================================================================================================
namespace
{
    // Two posts and how many of them the queue keeps.
    struct DedupCase
    {
        const char* name;
        UiNoteEvent first;
        UiNoteEvent second;
        size_t expectedQueued;
    };

    class UiSyncDeduplication : public UiSyncTest, public testing::WithParamInterface<DedupCase> {};
    void PrintTo (const DedupCase& c, std::ostream* os)   { *os << c.name; }
}

TEST_P (UiSyncDeduplication, equalEventsAreQueuedOnce)
{
    const auto& c = GetParam();

    sync().postEvent (c.first);
    sync().postEvent (c.second);

    const auto events = takeAllEvents();
    ASSERT_EQ (events.size(), c.expectedQueued);
    // When the posts are merged, the one posted first is the one that stays, with its own flag and
    // due time.
    EXPECT_EQ (events[0].transposed, c.first.transposed);
    EXPECT_EQ (events[0].due, c.first.due);
}

// Events count as equal when type, value and due time rounded up to whole microseconds match; the
// transposed flag is ignored. So 1000.0002 and 1000.0009 both round to 1000.001 and merge, while
// 1000.0 and 1000.0002 (rounding to 1000.0 and 1000.001) stay separate.
INSTANTIATE_TEST_SUITE_P (Table, UiSyncDeduplication, testing::Values (
    DedupCase { "sameEvent", { 2, 1000.0, 3 }, { 2, 1000.0, 3 }, 1 },
    DedupCase { "sameMicrosecondRoundedUp", { 2, 1000.0002, 3 }, { 2, 1000.0009, 3 }, 1 },
    DedupCase { "transposedFlagIsNotCompared", { 4, 1000.0, 3, false }, { 4, 1000.0, 3, true }, 1 },
    DedupCase { "oneMicrosecondLater", { 2, 1000.0, 3 }, { 2, 1000.001, 3 }, 2 },
    DedupCase { "partOfAMicrosecondRoundsUp", { 2, 1000.0, 3 }, { 2, 1000.0002, 3 }, 2 },
    DedupCase { "otherType", { 2, 1000.0, 3 }, { 4, 1000.0, 3 }, 2 },
    DedupCase { "otherSlot", { 2, 1000.0, 3 }, { 2, 1000.0, 4 }, 2 },
    DedupCase { "otherRow", { 1, 0.0, 5 }, { 1, 0.0, 6 }, 2 }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (UiSyncTest, nothingIsPostedWhileNoEditorShowsTheEvents)
{
    // With no editor showing, neither a direct post nor the posts from a note reach the queue.
    sync().displayShowing = false;
    sync().postEvent ({ UiNoteEvent::stepStart, startTime, 3, false });
    MidiMessageEx note (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    note.length = 100;
    sync().postNoteEvents (note, 0);

    EXPECT_EQ (sync().getNumEvents(), 0);
}

TEST_F (UiSyncTest, anEventRemovedFromTheQueueCanBePostedAgain)
{
    // Due at 900 ms, already past the clock's 1000 ms, so the refresh applies it at once.
    const UiNoteEvent event { 2, 900.0, 1 };
    sync().postEvent (event);

    const auto applied = applyDueEvents();
    // Deduplication only compares against events still queued, so a removed event can be posted
    // again.
    sync().postEvent (event);

    EXPECT_EQ (applied.size(), 1u);
    EXPECT_EQ (sync().getNumEvents(), 1);
}

//==================================================================================================
TEST_F (UiSyncTest, popsTheFirstDueEventInPostingOrder)
{
    // Posted in an order that differs from due order: due at +100, +10 and +50.
    sync().postEvent ({ 4, startTime + 100.0, 0 });
    sync().postEvent ({ 2, startTime + 10.0, 1 });
    sync().postEvent ({ 3, startTime + 50.0, 2 });

    // Just short of the earliest due time, so nothing is due yet.
    fakeNow = startTime + 9.999;
    EXPECT_FALSE (sync().popDueEvent().has_value());

    fakeNow = startTime + 10.0;
    const auto firstDue = sync().popDueEvent();
    ASSERT_TRUE (firstDue.has_value());
    EXPECT_EQ (firstDue->value, 1);
    sync().removeEvent (*firstDue);

    // Both left are due: the one posted first comes first though it fell due later, and it
    // stays queued until it is removed.
    fakeNow = startTime + 200.0;
    const auto earliestPosted = sync().popDueEvent();
    ASSERT_TRUE (earliestPosted.has_value());
    EXPECT_EQ (earliestPosted->value, 0);
    // A second pop without a remove returns the same event again.
    EXPECT_EQ (sync().popDueEvent()->value, 0);

    sync().removeEvent (*earliestPosted);
    EXPECT_EQ (sync().popDueEvent()->value, 2);

    // Removing an event that is no longer queued changes nothing; the value-2 event is still there
    // because it was popped but never removed.
    sync().removeEvent (*earliestPosted);
    EXPECT_EQ (sync().getNumEvents(), 1);
}

//==================================================================================================
namespace
{
    struct ApplyCase
    {
        const char* name;
        UiNoteEvent event;
        // The slot whose indicator the event changes, or noSlot.
        int slot;
        UiSync::SlotIndicator indicator;
        // Whether applying the event should raise heldNotesChanged.
        bool heldNotesChanged;
    };

    class UiSyncApplyEvent : public UiSyncTest, public testing::WithParamInterface<ApplyCase> {};
    void PrintTo (const ApplyCase& c, std::ostream* os)   { *os << c.name; }

    // Each case starts with slot 5 lit and untransposed, every other indicator off.
    constexpr int litSlot = 5;
    // The slot of a case whose event changes no indicator.
    constexpr int noSlot = -2;
}

TEST_P (UiSyncApplyEvent, setsTheIndicatorOfTheEventsSlot)
{
    const auto& c = GetParam();
    sync().setSlotIndicator (litSlot, 100, false);
    // Cleared so that the check below sees only what this applyEvent raised.
    sync().clear (UiSync::heldNotesChanged);

    const auto rows = sync().applyEvent (c.event);

    // The loop also visits -1 and numSlots, so out-of-range queries must report an unlit,
    // untransposed indicator.
    for (int slot = -1; slot <= UiSync::numSlots; ++slot)
    {
        const auto expected = slot == c.slot ? c.indicator
                                             : UiSync::SlotIndicator { slot == litSlot ? 100 : 0, false };
        EXPECT_EQ (sync().getSlotIndicator (slot).level, expected.level) << slot;
        EXPECT_EQ (sync().getSlotIndicator (slot).transposed, expected.transposed) << slot;
    }

    EXPECT_EQ (sync().isRaised (UiSync::heldNotesChanged), c.heldNotesChanged);
    // Only step starts report rows; every other event returns -1 for both and leaves the playing
    // step alone.
    EXPECT_EQ (rows.previousRow, -1);
    EXPECT_EQ (rows.newRow, -1);
    EXPECT_EQ (sync().playingStep.load(), -1);
}

// Slots 0 to 7 exist, so 8, 9 and -1 change no indicator, though such notes still raise
// heldNotesChanged. A note end keeps the event's transposed flag. Only the unknown type 5 raises
// nothing.
INSTANTIATE_TEST_SUITE_P (Table, UiSyncApplyEvent, testing::Values (
    ApplyCase { "noteOnLights", { 2, 0.0, 2, true }, 2, { 100, true }, true },
    ApplyCase { "halfStepDims", { 3, 0.0, litSlot, false }, litSlot, { 50, false }, true },
    ApplyCase { "halfStepTakesTheTransposedFlag", { 3, 0.0, litSlot, true }, litSlot, { 50, true }, true },
    ApplyCase { "noteEndPutsOut", { 4, 0.0, litSlot, true }, litSlot, { 0, true }, true },
    ApplyCase { "lastSlot", { 2, 0.0, 7, false }, 7, { 100, false }, true },
    ApplyCase { "heldNoteBeyondTheSlotsLightsNothing", { 2, 0.0, 9, true }, noSlot, {}, true },
    ApplyCase { "slotEightLightsNothing", { 2, 0.0, 8, true }, noSlot, {}, true },
    ApplyCase { "noteEndBeyondTheSlotsChangesNothing", { 4, 0.0, 9, true }, noSlot, {}, true },
    ApplyCase { "negativeSlotLightsNothing", { 2, 0.0, -1, true }, noSlot, {}, true },
    ApplyCase { "unknownTypeDoesNothing", { 5, 0.0, litSlot, true }, noSlot, {}, false }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (UiSyncTest, stepStartsMoveThePlayingRow)
{
    struct Step
    {
        int row;
        int expectedPrevious;
        int expectedNew;
    };

    const Step steps[] = {
        { 2, -1, 2 },   // the first step start repaints only its own row
        { 3, 2, 3 },
        { 3, 3, 3 },
        { -1, 3, -1 },  // the arpeggiator stopped: the highlight goes
        { 0, -1, 0 },
    };

    // Cleared so that the final check shows that step starts never raise this flag.
    sync().clear (UiSync::heldNotesChanged);

    for (const auto& step : steps)
    {
        // A type-1 event whose value is the row; it returns the row to repaint from and the row to
        // repaint to.
        const auto rows = sync().applyEvent ({ 1, 0.0, step.row });

        EXPECT_EQ (rows.previousRow, step.expectedPrevious) << step.row;
        EXPECT_EQ (rows.newRow, step.expectedNew) << step.row;
        EXPECT_EQ (sync().playingStep.load(), step.row);
        EXPECT_EQ (sync().lastPlayingRow, step.row);
    }

    EXPECT_FALSE (sync().isRaised (UiSync::heldNotesChanged));
}

// A block is computed ahead of the sound it holds: the playing row lights when its step is heard,
// at the step's sample position inside the block, not when the block that reaches it is computed.
TEST (UiSyncStepStart, isDueWhenItsSampleInsideTheBlockIsHeard)
{
    // HOME points at a temporary folder for the processor's whole life, so no real settings file
    // is used.
    ScopedTemporaryHome home;
    ZelkAudioProcessor processor;
    auto& model = processor.getAppSettings();
    auto& sync = model.uiSync;
    sync.clock = fakeClock;
    sync.displayShowing = true;

    {
        // The held notes are changed only while the song-edit lock is held.
        const AppSettings::SongEdit lock (model);
        // One held note, so the arpeggiator plays a note on each step.
        model.engine.setHeldNotes ({ 60 });
    }

    constexpr int blockSize = 2048;
    // 120 bpm at the host's 48 kHz, with the position advanced by hand after each block.
    PlayingHost host (120.0);
    processor.setPlayHead (&host);
    processor.setRateAndBufferSizeDetails (host.sampleRate, blockSize);
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;

    // 48 kHz and 120 bpm: step s starts at sample 6000 s, 48 samples a millisecond. Step 1 falls
    // at 6000 = 2 x 2048 + 1904, step 2 at 12000 = 5 x 2048 + 1760, step 3 at 18000 = 8 x 2048 + 1616.
    const std::map<int, std::pair<int, double>> expected {
        { 0, { 0, 0.0 } },
        { 2, { 1, 1904.0 / 48.0 } },
        { 5, { 2, 1760.0 / 48.0 } },
        { 8, { 3, 1616.0 / 48.0 } },
    };

    for (int block = 0; block < 10; ++block)
    {
        // The block is computed at this moment on the display clock.
        const auto computedAt = startTime + 100.0 * block;
        fakeNow = computedAt;
        processor.processBlock (audio, midi);
        // The host advances only after the block, so each block sees the position where it starts.
        host.samplesPlayed += blockSize;

        // Every queued event, taken out as if long due.
        fakeNow = 1.0e12;
        std::vector<UiNoteEvent> stepStarts;

        while (const auto event = sync.popDueEvent())
        {
            sync.removeEvent (*event);

            // Note events are drained too but ignored here; only step starts are compared.
            if (event->type == UiNoteEvent::stepStart)
                stepStarts.push_back (*event);
        }

        // Blocks missing from the map hold no step start and must post none.
        const auto found = expected.find (block);

        if (found == expected.end())
        {
            EXPECT_TRUE (stepStarts.empty()) << "block " << block;
            continue;
        }

        ASSERT_EQ (stepStarts.size(), 1u) << "block " << block;
        EXPECT_EQ (stepStarts[0].value, found->second.first) << "block " << block;
        // The due time is the step's sample position in the block turned into ms; for block 2 that
        // is 1904 / 48 = 39.67 ms after the block is computed.
        EXPECT_NEAR (stepStarts[0].due - computedAt, found->second.second, 1.0e-9) << "block " << block;
    }
}

//==================================================================================================
TEST_F (UiSyncTest, raisingAllChangeFlagsLeavesOutTheCcColumnAndThePatternBox)
{
    // Every flag starts lowered, so after raising, clear's result shows exactly which flags were
    // raised.
    for (int flag = 0; flag < UiSync::numFlags; ++flag)
        sync().clear ((UiSync::Flag) flag);

    sync().raiseAllChangeFlags();

    for (int flag = 0; flag < UiSync::numFlags; ++flag)
    {
        const auto expected = flag != UiSync::ccColumnChanged
                           && flag != UiSync::currentPatternChanged
                           && flag != UiSync::patternListChanged;
        // clear returns whether the flag was raised and lowers it, which isRaised then confirms.
        EXPECT_EQ (sync().clear ((UiSync::Flag) flag), expected) << flag;
        EXPECT_FALSE (sync().isRaised ((UiSync::Flag) flag)) << flag;
    }
}

//==================================================================================================
// The queue is bounded: nobody consumes it while no editor shows.

TEST_F (UiSyncTest, aClosedEditorFindsTheLatestStateInABoundedQueue)
{
    // A fixed seed makes the same sequence of posts on every run.
    juce::Random random (17);
    // What the editor should show once everything is applied: the last post for each slot and row
    // wins, even though the bounded queue dropped events.
    UiSync::SlotIndicator expectedSlots[UiSync::numSlots] {};
    auto expectedRow = -1;
    // Three times the capacity, so the queue must overflow.
    const auto numPosts = 3 * UiSync::queueCapacity;

    for (int i = 0; i < numPosts; ++i)
    {
        fakeNow = startTime + i;
        const auto type = 1 + random.nextInt (4);
        // Rows run from 0 to 15 and slots from 0 to 9, so some posts name slots beyond numSlots
        // and are left out of the expected state.
        const auto value = type == 1 ? random.nextInt (16) : random.nextInt (10);
        // Offsets span less than 250 ms and the fraction repeats every 250 posts, so no two
        // posts are equal and the queue's own deduplication stays out of the picture.
        const auto due = fakeNow + (random.nextInt (250) - 50) + (i % 250) * 0.002 + 0.0005;
        const auto transposed = random.nextBool();
        sync().postEvent ({ type, due, value, transposed });

        if (type == 1)
            expectedRow = value;
        else if (value < UiSync::numSlots)
            expectedSlots[value] = { type == 2 ? 100 : type == 3 ? 50 : 0, transposed };

        // The queue never grows past its capacity, even with no editor draining it.
        ASSERT_LE (sync().getNumEvents(), UiSync::queueCapacity) << i;
    }

    // One second past the latest post, whose due times reach at most 199 ms ahead.
    fakeNow = startTime + numPosts + 1000.0;
    applyDueEvents();

    EXPECT_EQ (sync().playingStep.load(), expectedRow);

    for (int slot = 0; slot < UiSync::numSlots; ++slot)
    {
        EXPECT_EQ (sync().getSlotIndicator (slot).level, expectedSlots[slot].level) << slot;
        EXPECT_EQ (sync().getSlotIndicator (slot).transposed, expectedSlots[slot].transposed) << slot;
    }

    // Fresh events still arrive, in posting order.
    const auto now = fakeNow;
    // The second post falls due first, yet all three are due by +30 ms and come out in posting
    // order: 2, 1, 4.
    sync().postEvent ({ 2, now + 30.0, 1 });
    sync().postEvent ({ 1, now + 5.0, 4 });
    sync().postEvent ({ 4, now + 30.0, 1 });
    fakeNow = now + 30.0;
    const auto fresh = applyDueEvents();

    ASSERT_EQ (fresh.size(), 3u);
    EXPECT_EQ (fresh[0].type, 2);
    EXPECT_EQ (fresh[1].type, 1);
    EXPECT_EQ (fresh[2].type, 4);
    EXPECT_EQ (sync().getNumEvents(), 0);
}

TEST_F (UiSyncTest, aNoteEndStaysQueuedWhileTheEditorIsClosed)
{
    // Slot 6 lit and applied, so a note end is needed to put it out.
    sync().postEvent ({ 2, startTime, 6 });
    applyDueEvents();
    ASSERT_EQ (sync().getSlotIndicator (6).level, 100);

    // The note end is due 100 ms ahead, before the flood of step starts that follows it.
    sync().postEvent ({ 4, startTime + 100.0, 6 });

    for (int i = 0; i < 2 * UiSync::queueCapacity; ++i)
    {
        fakeNow = startTime + 200.0 + i;
        // Each step start is already 1 ms overdue, so only the newest row matters; the last one
        // posted is row (2 x capacity - 1) mod 16.
        sync().postEvent ({ 1, fakeNow - 1.0, i % 16 });
    }

    applyDueEvents();
    // The overflow dropped step starts but kept the pending note end, so slot 6 still goes out.
    EXPECT_EQ (sync().getSlotIndicator (6).level, 0);
    EXPECT_EQ (sync().playingStep.load(), (2 * UiSync::queueCapacity - 1) % 16);
}

TEST_F (UiSyncTest, aQueueFullOfFutureEventsDropsTheOldest)
{
    const auto numExtra = 10;

    // Every event falls due at least 1000 ms after the clock, so none can be dropped for being
    // due; overflow must drop events by age.
    for (int i = 0; i < UiSync::queueCapacity + numExtra; ++i)
        sync().postEvent ({ 2, startTime + 1000.0 + i * 0.01, i });

    EXPECT_EQ (sync().getNumEvents(), UiSync::queueCapacity);

    fakeNow = 1.0e9;
    const auto oldest = sync().popDueEvent();
    ASSERT_TRUE (oldest.has_value());
    // The first numExtra posts, values 0 to 9, were dropped, so the oldest one left has value
    // numExtra.
    EXPECT_EQ (oldest->value, numExtra);
}

TEST_F (UiSyncTest, aShowingEditorGetsEveryEventOfADenseStream)
{
    const auto postsPerMs = 2;
    const auto numPosts = 20 * UiSync::queueCapacity;
    size_t numApplied = 0;

    for (int i = 0; i < numPosts; ++i)
    {
        // The integer division moves the clock 1 ms every two posts.
        fakeNow = startTime + (double) (i / postsPerMs);
        // The types cycle through 2 to 4 and are due up to 199 ms ahead; each value is unique, so
        // no two posts merge.
        sync().postEvent ({ 2 + i % 3, fakeNow + i % 200, i });

        // Every 50 posts, 25 ms of clock, the editor refreshes, as a showing editor keeps draining
        // the queue.
        if (i % (25 * postsPerMs) == 0)
            numApplied += applyDueEvents().size();
    }

    // Far past the last due time, so whatever is still queued is applied.
    fakeNow += 1000.0;
    numApplied += applyDueEvents().size();

    // While the queue is drained regularly, none of the dense stream is dropped.
    EXPECT_EQ (numApplied, (size_t) numPosts);
}
