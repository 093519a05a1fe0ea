/*
 * Checks how StepClockRecorder, run block by block through runBlock, turns incoming MIDI into
 * quantised entries of quantisedNotes, and how StepProcessor prunes, queries and bounds that list
 * and its pressed keys. Each test builds a clock. It then either runs blocks with events at sample
 * offsets or fills the list directly, and checks the entries' step, actualStep and hundredth, the
 * ticks handed on and the hook calls the clock records. Tests that expect entries to leave the
 * list at step starts install pruneOnStepStarts before running blocks. Several tests flood the
 * clock with input and check that the vectors keep their starting capacity.
 */
#include "StepClockRecorder.h"
#include <gtest/gtest.h>

namespace
{
    using Clock = StepClockRecorder;

    // 44.1 kHz at 125 bpm: 5292 samples a step.
    constexpr int sampleRate = 44100;
    // With sampleRate this gives 44100 * 60 / 125 = 21168 samples a beat, and 5292, the step
    // length the tests hard-code, is a quarter of that.
    constexpr double bpm = 125.0;

    // Host position playing from 0 at the test tempo, passed again for every block of the tests
    // that want blocks counted from step 0.
    const Clock::Position hostAtZero = playingAt (0.0, bpm);

    // Kinds fill can build: messageFor turns them into a note-on, a note-off, or controller 64 at
    // 127 (pedal down) or 0 (pedal up).
    enum class Kind { on, off, down, up };

    struct Entry
    {
        Kind kind;
        // Ignored for down and up, whose messages carry no note.
        int note;
        // Step the entry is quantised to, which pruning and the step queries read.
        int step;
        // Step the input actually fell in, and below it the hundredth within that step.
        int actualStep;
        int hundredth;
        // Defaults to 1; ChannelsDoNotMatter and the KeyState NoteOn case set other channels.
        int channel = 1;
    };

    juce::MidiMessage messageFor (Kind kind, int note, int channel)
    {
        switch (kind)
        {
            // Velocity 90 is non-zero, so the message counts as a note-on and never as a release.
            case Kind::on:    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 90);
            case Kind::off:   return juce::MidiMessage::noteOff (channel, note);
            case Kind::down:  return juce::MidiMessage::controllerEvent (channel, 64, 127);
            case Kind::up:    return juce::MidiMessage::controllerEvent (channel, 64, 0);
        }

        // Reached only for a value outside the four enumerators, giving a default-constructed
        // message.
        return {};
    }

    // Appends one entry per Entry straight to quantisedNotes, in the given order and without
    // runBlock, so a test starts from an exact list; the Pruning and RemoveQuantisedNote
    // expectations show it records no hook.
    void fill (StepProcessor& clock, const std::vector<Entry>& entries)
    {
        for (const auto& e : entries)
        {
            // The constructor sets the quantised step; actualStep and hundredth are set after it.
            QuantisedNote note (e.step, MidiMessageEx (messageFor (e.kind, e.note, e.channel)));
            note.actualStep = e.actualStep;
            note.hundredth = e.hundredth;
            clock.quantisedNotes.push_back (note);
        }
    }

    // Order matters: a velocity-zero note-on fails isNoteOn but passes isNoteOff (true), so it
    // reads as off; the pedal checks read controller 64, matching the down and up messages.
    std::string describe (const juce::MidiMessage& m)
    {
        if (m.isNoteOn())        return "on" + std::to_string (m.getNoteNumber());
        if (m.isNoteOff (true))  return "off" + std::to_string (m.getNoteNumber());
        if (m.isSustainPedalOn()) return "down";
        if (m.isSustainPedalOff()) return "up";
        return "other";
    }

    // Renders each entry as kind, note, '@' and quantised step, e.g. on60@4, so whole lists
    // compare as strings in list order.
    std::vector<std::string> describe (const std::vector<QuantisedNote>& list)
    {
        std::vector<std::string> result;

        for (const auto& entry : list)
            result.push_back (describe (entry.message.message) + "@" + std::to_string (entry.step));

        return result;
    }

    // Same rendering for the pointer lists the query methods return.
    std::vector<std::string> describe (const StepProcessor::QuantisedNoteRefs& refs)
    {
        std::vector<std::string> result;

        for (const auto* entry : refs)
            result.push_back (describe (entry->message.message) + "@" + std::to_string (entry->step));

        return result;
    }

    // Prunes each step at its hundredth 0, as the engine does for rows without a start offset.
    void pruneOnStepStarts (Clock& clock)
    {
        // The lambda holds a reference to the clock that stores it, so both live together; ticks
        // at other hundredths are ignored.
        clock.onTick = [&clock] (int step, int hundredth)
        {
            if (hundredth == 0)
                clock.pruneQuantisedNotes (step);
        };
    }
}

//==============================================================================================
// Where an input note lands: the host starts at sample 0 (or waits for the offline delay), a
// lead-in block moves the clock on, and the note comes in the block after it.
struct PlacementCase
{
    const char* name;
    // Set on the clock before any block; the instantiation comments pair 25 with a wait position
    // of -0.25 and 250 with -2.5.
    double offlineDelay;
    // Length of the event-free first block; 0 skips it, so the note block starts at sample 0.
    int leadSamples;
    // Offset of the note-on inside the 4096-sample second block.
    int noteSample;
    // Expected results: the step the note fell in, its hundredth there, and the step it is
    // quantised to.
    int actualStep;
    int hundredth;
    int step;
};

class InputPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P (InputPlacement, RoundsToTheNearestStepThatHasNotBegun)
{
    const auto& c = GetParam();
    Clock clock;
    clock.offlineDelay = c.offlineDelay;
    const auto stopped = stoppedWithTempo (bpm);

    // The lead-in block only sets where the second block starts.
    if (c.leadSamples > 0)
        clock.runBlock (stopped, sampleRate, c.leadSamples, bpm);

    clock.runBlock (stopped, sampleRate, 4096, bpm, 1.0, { Clock::noteOn (60, c.noteSample) });

    // A lone note-on gives exactly one entry, and its message stays a note-on.
    ASSERT_EQ (clock.quantisedNotes.size(), 1u);
    const auto& entry = clock.quantisedNotes.front();
    EXPECT_EQ (entry.actualStep, c.actualStep);
    EXPECT_EQ (entry.hundredth, c.hundredth);
    EXPECT_EQ (entry.step, c.step);
    EXPECT_TRUE (entry.message.message.isNoteOn());
}

// Worked example: the first case's note is at 16934 + 100 = 17034, and 17034 / 5292 = 3.219, so
// actualStep 3 and hundredth 21; step 3 began earlier, so it goes to 4. From 15876 = 3 * 5292,
// sample 18257 is step 3.45 and stays on 3, while 18576 (3.51) rounds to 4. The negative cases
// show actualStep as p with its fraction cut toward zero and hundredth as the signed remainder:
// -2.5 gives -2 and -50.
INSTANTIATE_TEST_SUITE_P (InputQuantising, InputPlacement, testing::Values (
    // The block starts at step 3.2 (sample 16934): step 3 began in an earlier block.
    PlacementCase { "EarlyInAStepThatBeganBefore", 0.0, 16934, 100, 3, 21, 4 },
    PlacementCase { "LateInAStepThatBeganBefore",  0.0, 16934, 2000, 3, 57, 4 },
    // The block starts exactly on step 3.
    PlacementCase { "EarlyInAStepOfThisBlock",     0.0, 15876, 2381, 3, 44, 3 },
    PlacementCase { "PastTheMiddleOfAStep",        0.0, 15876, 2700, 3, 51, 4 },
    PlacementCase { "OnStepZero",                  0.0, 0, 0, 0, 0, 0 },
    // While waiting for step 0, which the offline delay puts after the key that starts the
    // phrase: p = -0.25 and p = -2.5.
    PlacementCase { "DuringTheWait",               25.0, 0, 100, 0, -25, 0 },
    PlacementCase { "BeforeTheLastStepOfTheWait",  250.0, 0, 0, -2, -50, -2 }),
    [] (const testing::TestParamInfo<PlacementCase>& testInfo) { return std::string (testInfo.param.name); });

// With offlineDelay 250 a note-on at the first sample sits at step -2; the hook records the
// entry's step around step 0, expecting -2 still at tick (0, -1) and 0 already when tick (0, 0) is
// handed on.
TEST (InputQuantising, WaitingInputMovesToStepZeroJustBeforeItsTick)
{
    Clock clock;
    clock.offlineDelay = 250.0;
    std::vector<std::pair<int, int>> stepsSeen;   // (tick index, entry step)
    clock.onTick = [&] (int step, int hundredth)
    {
        if (step == 0 && hundredth >= -1 && hundredth <= 1)
            stepsSeen.emplace_back (hundredth, clock.quantisedNotes.front().step);
    };

    clock.runBlock ({}, sampleRate, 512, bpm, 1.0, { Clock::noteOn (60, 0) });
    ASSERT_EQ (clock.quantisedNotes.front().step, -2);

    // Empty blocks carry the clock up to and past step 0.
    while (clock.blockStartSample < 20000)
        clock.runBlock ({}, sampleRate, 512, bpm);

    const std::vector<std::pair<int, int>> expected { { -1, -2 }, { 0, 0 }, { 1, 0 } };
    EXPECT_EQ (stepsSeen, expected);
}

//==============================================================================================
// Which input is taken, from a block that starts on step 0.
struct TakeCase
{
    const char* name;
    // Copied to clock.pedalRunsArp; when false, pedal messages are not taken.
    bool pedalRunsArp;
    std::vector<juce::MidiMessage> messages;   // time stamps are sample positions
    // Expected list in describe form; every stamp is early in the block, so all are at step 0.
    std::vector<std::string> taken;
};

class InputTaking : public testing::TestWithParam<TakeCase> {};

TEST_P (InputTaking, TakesNotesAndRunArpPedalsInBlockOrder)
{
    const auto& c = GetParam();
    Clock clock;
    clock.pedalRunsArp = c.pedalRunsArp;
    EventList events;

    for (const auto& m : c.messages)
        events.emplace_back (m);

    // One 512-sample block from step 0; every time stamp is below 512.
    clock.runBlock (hostAtZero, sampleRate, 512, bpm, 1.0, events);

    EXPECT_EQ (describe (clock.quantisedNotes), c.taken);

    std::vector<std::string> added;

    // rfind from position 0 matches only a prefix, picking the 'added' records out of all hook
    // calls.
    for (const auto& call : clock.hookCalls)
        if (call.rfind ("added", 0) == 0)
            added.push_back (call);

    ASSERT_EQ (added.size(), c.taken.size());

    // Each taken entry fires one hook naming the list size before and after, so the i-th reads
    // 'added i i+1'.
    for (size_t i = 0; i < added.size(); ++i)
        EXPECT_EQ (added[i], "added " + std::to_string (i) + " " + std::to_string (i + 1));
}

// The cases show that, with nothing else pending, a release is not taken unless a note-on of its
// note came first, and a velocity-zero note-on counts as a release. Controller 7, pitch wheel and
// aftertouch are dropped while a channel-16 note-on is kept. Pedals are taken only with
// pedalRunsArp, and then a pedal up is taken even with nothing pending.
INSTANTIATE_TEST_SUITE_P (InputQuantising, InputTaking, testing::Values (
    TakeCase { "ReleaseWithNothingPending", false, { Clock::noteOff (60, 10).message }, {} },
    TakeCase { "ReleaseAfterItsNoteOn",     false, { Clock::noteOn (60, 10).message, Clock::noteOff (60, 20).message }, { "on60@0", "off60@0" } },
    TakeCase { "ReleaseBeforeANoteOn",      false, { Clock::noteOff (60, 5).message, Clock::noteOn (60, 10).message }, { "on60@0" } },
    TakeCase { "VelocityZeroIsARelease",    false, { Clock::event (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 5).message }, {} },
    TakeCase { "OtherMessages",             false, { Clock::event (juce::MidiMessage::controllerEvent (1, 7, 9), 1).message,
                                                     Clock::event (juce::MidiMessage::pitchWheel (1, 9000), 2).message,
                                                     Clock::noteOn (61, 3, 16).message,
                                                     Clock::event (juce::MidiMessage::aftertouchChange (1, 61, 9), 4).message },
                                                   { "on61@0" } },
    TakeCase { "PedalThru",                 false, { Clock::pedal (true, 0).message, Clock::noteOn (60, 1).message, Clock::pedal (false, 2).message }, { "on60@0" } },
    TakeCase { "PedalRunsArp",              true,  { Clock::pedal (true, 0).message, Clock::noteOn (60, 1).message, Clock::pedal (false, 2).message },
                                                   { "down@0", "on60@0", "up@0" } },
    TakeCase { "PedalUpWithNothingPending", true,  { Clock::pedal (false, 0).message }, { "up@0" } }),
    [] (const testing::TestParamInfo<TakeCase>& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================================
struct PruneCase
{
    const char* name;
    // Starting list, placed with fill.
    std::vector<Entry> list;
    // Step passed to pruneQuantisedNotes.
    int step;
    std::vector<std::string> remaining;
};

class Pruning : public testing::TestWithParam<PruneCase> {};

TEST_P (Pruning, ReleasesTakeTheirNoteOnsWithThem)
{
    const auto& c = GetParam();
    Clock clock;
    fill (clock, c.list);

    clock.pruneQuantisedNotes (c.step);

    EXPECT_EQ (describe (clock.quantisedNotes), c.remaining);

    // Pruning records one 'added <size before> <size after>' hook when it removes anything, and
    // none otherwise; NoteOnAndReleaseOfOneStep expects 'added 2 0'.
    const auto changed = c.remaining.size() != c.list.size();
    const auto expectedHooks = changed ? std::vector<std::string> { "added " + std::to_string (c.list.size())
                                                                    + " " + std::to_string (c.remaining.size()) }
                                       : std::vector<std::string>();
    EXPECT_EQ (clock.hookCalls, expectedHooks);
}

// Reading the cases: pruning step s removes each release quantised to s together with the note-ons
// of its note before it, whatever their channel or earlier step. A release of a later step keeps
// its note-on until that step is pruned, and a note-on listed after the release stays. A pedal up
// removes pedal downs but not a note-on of 64, and a note-off of 64 leaves the pedal down.
INSTANTIATE_TEST_SUITE_P (InputQuantising, Pruning, testing::Values (
    PruneCase { "NoteOnAndReleaseOfOneStep",
                { { Kind::on, 60, 4, 3, 21 }, { Kind::off, 60, 4, 3, 40 } }, 4, {} },
    PruneCase { "ReleaseOfALaterStepWaits",
                { { Kind::on, 60, 4, 3, 60 }, { Kind::off, 60, 5, 4, 70 } }, 4, { "on60@4", "off60@5" } },
    PruneCase { "ReleaseOfALaterStepPrunesBoth",
                { { Kind::on, 60, 4, 3, 60 }, { Kind::off, 60, 5, 4, 70 } }, 5, {} },
    PruneCase { "ShortNoteInOneHundredth",
                { { Kind::on, 60, 4, 3, 21 }, { Kind::off, 60, 4, 3, 21 } }, 4, {} },
    PruneCase { "PressAgainInTheSameHundredth",
                { { Kind::on, 60, 4, 3, 21 }, { Kind::off, 60, 4, 3, 21 }, { Kind::on, 60, 4, 3, 21 } }, 4, { "on60@4" } },
    PruneCase { "NoteOnOfAnotherNoteStays",
                { { Kind::on, 60, 4, 3, 10 }, { Kind::on, 61, 4, 3, 10 }, { Kind::off, 60, 4, 3, 30 } }, 4, { "on61@4" } },
    PruneCase { "ChannelsDoNotMatter",
                { { Kind::on, 60, 4, 3, 10, 2 }, { Kind::off, 60, 4, 3, 30, 9 } }, 4, {} },
    PruneCase { "NoteOnsOfEarlierSteps",
                { { Kind::on, 60, 2, 1, 10 }, { Kind::on, 60, 4, 3, 10 }, { Kind::off, 60, 4, 3, 50 } }, 4, {} },
    PruneCase { "LaterNoteOnStays",
                { { Kind::on, 60, 4, 3, 10 }, { Kind::off, 60, 4, 3, 20 }, { Kind::on, 60, 5, 4, 60 } }, 4, { "on60@5" } },
    PruneCase { "TwoPressesTwoReleases",
                { { Kind::on, 60, 4, 3, 10 }, { Kind::off, 60, 4, 3, 20 }, { Kind::on, 60, 4, 3, 30 }, { Kind::off, 60, 4, 3, 40 } }, 4, {} },
    PruneCase { "OtherStepUntouched",
                { { Kind::on, 60, 4, 3, 10 }, { Kind::off, 60, 4, 3, 20 }, { Kind::on, 62, 5, 4, 60 }, { Kind::off, 62, 5, 4, 70 } }, 4,
                { "on62@5", "off62@5" } },
    PruneCase { "PedalUpEndsPedalDownsOnly",
                { { Kind::down, 0, 4, 3, 10 }, { Kind::on, 64, 4, 3, 20 }, { Kind::on, 60, 4, 3, 30 }, { Kind::up, 0, 4, 3, 50 } }, 4,
                { "on64@4", "on60@4" } },
    PruneCase { "PedalDownAndUpInOneHundredth",
                { { Kind::down, 0, 4, 3, 10 }, { Kind::up, 0, 4, 3, 10 } }, 4, {} },
    PruneCase { "ReleaseOf64LeavesThePedal",
                { { Kind::down, 0, 4, 3, 10 }, { Kind::on, 64, 4, 3, 20 }, { Kind::off, 64, 4, 3, 30 } }, 4, { "down@4" } },
    PruneCase { "NothingToPrune",
                { { Kind::on, 60, 4, 3, 10 }, { Kind::down, 0, 4, 3, 20 } }, 4, { "on60@4", "down@4" } }),
    [] (const testing::TestParamInfo<PruneCase>& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================================
TEST (InputQuantising, ShortNoteDoesNotStayPending)
{
    // Note-on and release one sample apart, both in hundredth 39 of step 0, both quantised to
    // step 1.
    Clock clock;
    // Prunes at every step start so the short note can leave the list.
    pruneOnStepStarts (clock);
    // After this 2000-sample block the next one starts at step 0.378, after step 0 began.
    clock.runBlock (hostAtZero, sampleRate, 2000, bpm);
    clock.runBlock (hostAtZero, sampleRate, 512, bpm, 1.0, { Clock::noteOn (60, 100), Clock::noteOff (60, 101) });

    ASSERT_EQ (describe (clock.quantisedNotes), (std::vector<std::string> { "on60@1", "off60@1" }));
    // Both halves share one hundredth, as in the ShortNoteInOneHundredth pruning case.
    EXPECT_EQ (clock.quantisedNotes[0].hundredth, clock.quantisedNotes[1].hundredth);

    // Runs to sample 15876, past the start of step 1, where the pair is pruned.
    while (clock.blockStartSample < 3 * 5292)
        clock.runBlock (hostAtZero, sampleRate, 512, bpm);

    EXPECT_TRUE (clock.quantisedNotes.empty());
    EXPECT_EQ (clock.countQuantisedNotes (false), 0);
}

TEST (InputQuantising, RunArpPedalStaysPendingUntilItsUpIsPruned)
{
    Clock clock;
    clock.pedalRunsArp = true;
    pruneOnStepStarts (clock);
    // Sample 100 is step 0.019 of a block that begins on step 0, so the pedal down goes to step 0.
    clock.runBlock (hostAtZero, sampleRate, 512, bpm, 1.0, { Clock::pedal (true, 100) });

    // The pedal down went to step 0; it stays pending until a pedal up is pruned.
    while (clock.blockStartSample < 4 * 5292)
        clock.runBlock (hostAtZero, sampleRate, 512, bpm);

    // getQuantisedNoteOns lists a pedal down as a note-on.
    EXPECT_EQ (describe (clock.getQuantisedNoteOns()), (std::vector<std::string> { "down@0" }));

    // Pedal up at the first sample of a block that starts after step 4 began: step 5.
    clock.runBlock (hostAtZero, sampleRate, 512, bpm, 1.0, { Clock::pedal (false, 0) });
    ASSERT_EQ (describe (clock.quantisedNotes), (std::vector<std::string> { "down@0", "up@5" }));

    // Stops before a block would cross 26460, step 5's start: the last run starts at 25600, so
    // step 5 is not yet pruned.
    while (clock.blockStartSample + 512 <= 5 * 5292)
        clock.runBlock (hostAtZero, sampleRate, 512, bpm);

    EXPECT_EQ (clock.quantisedNotes.size(), 2u);

    // This block, 26112 to 26624, holds step 5's start; pruning the pedal up there takes the pedal
    // down with it.
    clock.runBlock (hostAtZero, sampleRate, 512, bpm);
    EXPECT_TRUE (clock.quantisedNotes.empty());
}

TEST (InputQuantising, InputAfterATempoChangeIsNotPlacedOnAStepAlreadyBegun)
{
    // After the tempo change the third block starts at step 1.99994, a fraction of a sample
    // before the second one ended at 2.00012, and the second block already handed on tick
    // (2, 0). A release at the third block's second sample (step 2.00014) must not go to step 2,
    // whose pruning has passed: it would stay pending for ever.
    Clock clock;
    pruneOnStepStarts (clock);
    // 10037 samples at 125 bpm end at step 1.897 (10037 / 5292); the note-on is at sample 0.
    clock.runBlock (playingAt (0.0, 125.0), sampleRate, 10037, bpm, 1.0, { Clock::noteOn (60, 0) });
    clock.runBlock (playingAt (0.0, 133.7), sampleRate, 512, bpm);
    // Pins that the second block's last tick is the one the comment calls (2, 0).
    ASSERT_EQ (clock.ticks.back().index(), 200);
    clock.runBlock (playingAt (0.0, 133.7), sampleRate, 512, bpm, 1.0, { Clock::noteOff (60, 1) });

    ASSERT_LT (clock.blockStartStep, 2.0);
    ASSERT_EQ (clock.quantisedNotes.size(), 2u);
    // The release fell in step 2 but is quantised to 3, the first step whose pruning is still
    // ahead.
    EXPECT_EQ (clock.quantisedNotes[1].actualStep, 2);
    EXPECT_EQ (clock.quantisedNotes[1].step, 3);

    // Pruning step 3 removes the release with its note-on, so the list ends empty.
    while (clock.blockStartSample < 20000)
        clock.runBlock (playingAt (0.0, 133.7), sampleRate, 512, bpm);

    EXPECT_TRUE (clock.quantisedNotes.empty());
}

//==============================================================================================
// Queries on the list.
TEST (InputQuantising, QueriesPickEntriesInListOrder)
{
    Clock clock;
    // Indexes 0 to 5: on60@4, off61@4, down@4, on62@5, up@4, off64@4; the last then becomes a
    // velocity-zero note-on of 64.
    fill (clock, { { Kind::on, 60, 4, 3, 10 }, { Kind::off, 61, 4, 3, 20 }, { Kind::down, 0, 4, 3, 30 },
                   { Kind::on, 62, 5, 4, 60 }, { Kind::up, 0, 4, 3, 40 }, { Kind::off, 64, 4, 3, 50 } });
    clock.quantisedNotes.back().message.message = juce::MidiMessage::noteOn (1, 64, (juce::uint8) 0);

    // Results are pointers into quantisedNotes in list order: pedal downs count as note-ons, and
    // pedal ups and velocity-zero note-ons as releases.
    const auto& onsForStep = clock.getQuantisedNoteOnsForStep (4);
    EXPECT_EQ (onsForStep, (StepProcessor::QuantisedNoteRefs { &clock.quantisedNotes[0], &clock.quantisedNotes[2] }));

    const auto& releases = clock.getQuantisedReleasesForStep (4);
    EXPECT_EQ (releases, (StepProcessor::QuantisedNoteRefs { &clock.quantisedNotes[1], &clock.quantisedNotes[4],
                                                             &clock.quantisedNotes[5] }));

    const auto& allOns = clock.getQuantisedNoteOns();
    EXPECT_EQ (describe (allOns), (std::vector<std::string> { "on60@4", "down@4", "on62@5" }));

    // A step with no entries, and a step holding only a note-on, both give empty lists.
    EXPECT_TRUE (clock.getQuantisedNoteOnsForStep (7).empty());
    EXPECT_TRUE (clock.getQuantisedReleasesForStep (5).empty());
}

struct KeyStateCase
{
    const char* name;
    std::vector<Entry> list;
    bool keyDown;
    bool stillDown;
};

class KeyState : public testing::TestWithParam<KeyStateCase> {};

TEST_P (KeyState, OfNote60)
{
    const auto& c = GetParam();
    Clock clock;
    fill (clock, c.list);

    EXPECT_EQ (clock.isKeyDown (60), c.keyDown);
    EXPECT_EQ (clock.isNoteStillDown (60), c.stillDown);
}

// The cases show isNoteStillDown false as soon as any release of 60 is listed, while isKeyDown
// turns false only when a release of 60 follows a listed note-on of 60; pedals, other notes and
// channels change neither answer.
INSTANTIATE_TEST_SUITE_P (InputQuantising, KeyState, testing::Values (
    KeyStateCase { "Empty",                 {}, false, false },
    KeyStateCase { "NoteOn",                { { Kind::on, 60, 1, 0, 0, 5 } }, true, true },
    KeyStateCase { "OtherNote",             { { Kind::on, 61, 1, 0, 0 } }, false, false },
    KeyStateCase { "ReleaseThenNoteOn",     { { Kind::off, 60, 1, 0, 0 }, { Kind::on, 60, 1, 0, 10 } }, true, false },
    KeyStateCase { "NoteOnThenRelease",     { { Kind::on, 60, 1, 0, 0 }, { Kind::off, 60, 1, 0, 10 } }, false, false },
    KeyStateCase { "OnReleaseOn",           { { Kind::on, 60, 1, 0, 0 }, { Kind::off, 60, 1, 0, 10 }, { Kind::on, 60, 1, 0, 20 } }, false, false },
    KeyStateCase { "PedalsDoNotCount",      { { Kind::on, 60, 1, 0, 0 }, { Kind::up, 0, 1, 0, 10 } }, true, true },
    KeyStateCase { "ReleaseOfAnotherNote",  { { Kind::on, 60, 1, 0, 0 }, { Kind::off, 62, 1, 0, 10 } }, true, true }),
    [] (const testing::TestParamInfo<KeyStateCase>& testInfo) { return std::string (testInfo.param.name); });

TEST (InputQuantising, CountLeavesOutNoteOnsWhoseReleaseIsPending)
{
    Clock clock;
    EXPECT_EQ (clock.countQuantisedNotes (true), 0);

    fill (clock, { { Kind::on, 60, 1, 0, 0 }, { Kind::off, 60, 1, 0, 10 } });
    // Of the pair, count (true) leaves out the note-on whose release is listed, giving 1; count
    // (false) counts both.
    EXPECT_EQ (clock.countQuantisedNotes (true), 1);
    EXPECT_EQ (clock.countQuantisedNotes (false), 2);

    fill (clock, { { Kind::on, 60, 2, 1, 0 }, { Kind::on, 61, 2, 1, 0 }, { Kind::down, 0, 2, 1, 0 } });
    // Five entries in all, of which count (true) gives 3.
    EXPECT_EQ (clock.countQuantisedNotes (true), 3);
    EXPECT_EQ (clock.quantisedNotes.size(), 5u);
}

//==============================================================================================
// Pads and controllers that send note-ons only: the list keeps one waiting entry per key.
struct WaitingCase
{
    const char* name;
    bool pedalRunsArp;
    // Each message is stamped with its sample through Clock::event.
    std::vector<std::pair<juce::MidiMessage, int>> events;   // messages at their samples
    std::vector<std::string> listed;
};

class WaitingInput : public testing::TestWithParam<WaitingCase> {};

TEST_P (WaitingInput, EachKeyTakesTurnsBetweenAWaitingPressAndARelease)
{
    const auto& c = GetParam();
    Clock clock;
    clock.pedalRunsArp = c.pedalRunsArp;
    EventList events;

    for (const auto& [message, sample] : c.events)
        events.push_back (Clock::event (message, sample));

    // One block, from step 0 on, 5292 samples a step.
    clock.runBlock (hostAtZero, sampleRate, 5292 * 3, bpm, 1.0, events);

    EXPECT_EQ (describe (clock.quantisedNotes), c.listed);
}

namespace
{
    // Pairs of message and sample offset for WaitingCase; on uses velocity 100, and down and up
    // send controller 64 on channel 1.
    std::pair<juce::MidiMessage, int> on (int note, int sample, int channel = 1)    { return { juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), sample }; }
    std::pair<juce::MidiMessage, int> off (int note, int sample, int channel = 1)   { return { juce::MidiMessage::noteOff (channel, note), sample }; }
    std::pair<juce::MidiMessage, int> down (int sample)                             { return { juce::MidiMessage::controllerEvent (1, 64, 127), sample }; }
    std::pair<juce::MidiMessage, int> up (int sample)                               { return { juce::MidiMessage::controllerEvent (1, 64, 0), sample }; }
}

// Offsets up to 10 quantise to step 0, and 5292 and 2 * 5292 to steps 1 and 2. The cases show that
// a new press of a key with a waiting press, on any channel, removes the waiting one and is
// appended. A press after a listed release is kept as new, and repeated releases or pedal ups add
// nothing. A release of an unlisted key is taken once while other input is pending.
INSTANTIATE_TEST_SUITE_P (InputQuantising, WaitingInput, testing::Values (
    WaitingCase { "SecondHitOfAPad", false, { on (60, 0), on (62, 10), on (60, 5292, 2) }, { "on62@0", "on60@1" } },
    WaitingCase { "AHitAfterItsReleaseIsANewPress", false, { on (60, 0), off (60, 10), on (60, 5292) },
                  { "on60@0", "off60@0", "on60@1" } },
    WaitingCase { "OnlyTheLatestPressIsWaiting", false, { on (60, 0), off (60, 10), on (60, 5292), on (60, 2 * 5292) },
                  { "on60@0", "off60@0", "on60@2" } },
    WaitingCase { "SecondRunArpPedalDown", true, { down (0), on (60, 10), down (5292) }, { "on60@0", "down@1" } },
    WaitingCase { "AReleaseOfAKeyLetGoOnAnotherChannelAddsNothing", false,
                  { on (60, 0), off (60, 10), off (60, 20, 2), off (60, 5292) }, { "on60@0", "off60@0" } },
    WaitingCase { "AReleaseOfAKeyNotPressedWaitsOnce", false,
                  { on (60, 0), off (61, 10), off (61, 20), on (61, 30), off (61, 40) },
                  { "on60@0", "off61@0", "on61@0", "off61@0" } },
    WaitingCase { "ASecondRunArpPedalUpAddsNothing", true, { down (0), up (10), up (20) }, { "down@0", "up@0" } }),
    [] (const testing::TestParamInfo<WaitingCase>& testInfo) { return std::string (testInfo.param.name); });

TEST (InputQuantising, ThousandsOfHitsWithoutReleasesNeitherGrowTheListNorItsLookups)
{
    Clock clock;
    const auto capacity = clock.quantisedNotes.capacity();

    for (int block = 0; block < 300; ++block)
    {
        EventList events;

        // 300 blocks of 10 hits cycle the 16 notes 36 to 51, so 3000 presses arrive with no
        // release.
        for (int hit = 0; hit < 10; ++hit)
            events.push_back (Clock::noteOn (36 + (block * 10 + hit) % 16, hit * 50));

        clock.runBlock (hostAtZero, sampleRate, 512, bpm, 1.0, events);
    }

    // One waiting press per key remains, and the vector never reallocated.
    EXPECT_EQ (clock.quantisedNotes.size(), 16u);
    EXPECT_EQ (clock.quantisedNotes.capacity(), capacity);
    EXPECT_EQ (clock.getQuantisedNoteOns().size(), 16u);
    EXPECT_EQ (clock.countQuantisedNotes (true), 16);
}

TEST (InputQuantising, ReleasesOfKeysAlreadyLetGoAddNothing)
{
    Clock clock;
    const auto capacity = clock.quantisedNotes.capacity();
    fill (clock, { { Kind::on, 60, 0, 0, 0 } });
    EventList events;

    // A panic: releases of 60 notes on every channel, over and over. Each key's first release
    // waits for its step (it may let go of a note held before the list began); the rest add
    // nothing, and the waiting press stays with its release.
    for (int i = 0; i < (int) capacity + 10; ++i)
        events.push_back (Clock::noteOff (60 + i % 60, 0, 1 + (i / 60) % 16));

    clock.runBlock (hostAtZero, sampleRate, 512, bpm, 1.0, events);

    // The waiting on60 and its first release, then one release each for notes 61 to 119: 2 + 59 =
    // 61.
    ASSERT_EQ (clock.quantisedNotes.size(), 61u);
    EXPECT_EQ (describe (clock.quantisedNotes)[0], "on60@0");
    EXPECT_EQ (describe (clock.quantisedNotes)[1], "off60@0");
    EXPECT_EQ (describe (clock.quantisedNotes)[60], "off119@0");
    // appliedEarly stays empty: no release had to take effect at once.
    EXPECT_TRUE (clock.appliedEarly.empty());
}

TEST (InputQuantising, AFullListLetsItsOldestReleaseTakeEffectAtOnceAndLosesNoRelease)
{
    Clock clock;
    const auto capacity = clock.quantisedNotes.capacity();
    fill (clock, { { Kind::on, 60, 0, 0, 0 }, { Kind::on, 64, 0, 0, 0 } });
    EventList events;

    // Quick taps of one key, more than the list holds, and then a release of the other key.
    for (int i = 0; i < (int) capacity; ++i)
    {
        // Each release of 60 is followed one sample later by a new press, all inside one step-long
        // block, so the input exceeds the list's capacity.
        events.push_back (Clock::noteOff (60, 2 * i));
        events.push_back (Clock::noteOn (60, 2 * i + 1));
    }

    events.push_back (Clock::noteOff (60, 2 * (int) capacity));
    events.push_back (Clock::noteOff (64, 2 * (int) capacity));
    clock.runBlock (hostAtZero, sampleRate, 5292, bpm, 1.0, events);

    // The list stays within its capacity and never reallocates; the overflow shows up in
    // appliedEarly.
    EXPECT_LE (clock.quantisedNotes.size(), capacity);
    EXPECT_EQ (clock.quantisedNotes.capacity(), capacity);
    ASSERT_FALSE (clock.appliedEarly.empty());

    for (const auto& early : clock.appliedEarly)
        EXPECT_EQ (describe (early.message.message), "off60") << "only the tapped key's releases went early, in order";

    // The key that was let go last is let go, and the other key's press and release both wait.
    const auto listed = describe (clock.quantisedNotes);
    // Key 60 ends released, and key 64's press and release both stay listed, with 60's last
    // release just before 64's.
    EXPECT_FALSE (clock.isKeyDown (60));
    EXPECT_FALSE (clock.isNoteStillDown (64));
    EXPECT_EQ (listed.front(), "on64@0");
    EXPECT_EQ (listed.back(), "off64@0");
    EXPECT_EQ (listed[listed.size() - 2], "off60@0");
}

TEST (InputQuantising, RemoveQuantisedNoteIgnoresIndexesOutsideTheList)
{
    Clock clock;
    fill (clock, { { Kind::on, 60, 1, 0, 0 }, { Kind::on, 61, 1, 0, 0 }, { Kind::on, 62, 1, 0, 0 } });

    // Indexes -1 and 3 lie outside the three-entry list and change nothing; index 1 removes on61,
    // and no hook is recorded.
    clock.removeQuantisedNote (-1);
    clock.removeQuantisedNote (3);
    clock.removeQuantisedNote (1);

    EXPECT_EQ (describe (clock.quantisedNotes), (std::vector<std::string> { "on60@1", "on62@1" }));
    EXPECT_TRUE (clock.hookCalls.empty());
}

//==============================================================================================
// Pressed keys.
struct PressedKeyCase
{
    const char* name;
    juce::MidiMessage release;
    // Count removePressedKey is expected to return.
    int removed;
    std::vector<int> remainingNotes;
};

class PressedKeys : public testing::TestWithParam<PressedKeyCase> {};

TEST_P (PressedKeys, AReleaseOnAnyChannelRemovesEveryNoteOnOfItsNote)
{
    const auto& c = GetParam();
    StepProcessor clock;
    // Presses of 60, 62, 60 and 64, the second 60 on channel 2.
    clock.addPressedKey (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    clock.addPressedKey (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100));
    clock.addPressedKey (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100));
    clock.addPressedKey (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));

    EXPECT_EQ (clock.removePressedKey (c.release), c.removed);

    std::vector<int> notes;

    for (const auto& key : clock.pressedKeys)
        notes.push_back (key.getNoteNumber());

    EXPECT_EQ (notes, c.remainingNotes);
}

// Removal matches the note on any channel, removes and counts every match, and keeps the other
// keys in order; a velocity-zero note-on acts as a release.
INSTANTIATE_TEST_SUITE_P (InputQuantising, PressedKeys, testing::Values (
    PressedKeyCase { "NoteOffOnAnotherChannel", juce::MidiMessage::noteOff (5, 60), 2, { 62, 64 } },
    PressedKeyCase { "VelocityZeroNoteOn",      juce::MidiMessage::noteOn (16, 60, (juce::uint8) 0), 2, { 62, 64 } },
    PressedKeyCase { "LastKey",                 juce::MidiMessage::noteOff (1, 64), 1, { 60, 62, 60 } },
    PressedKeyCase { "KeyNotPressed",           juce::MidiMessage::noteOff (1, 61), 0, { 60, 62, 60, 64 } }),
    [] (const testing::TestParamInfo<PressedKeyCase>& testInfo) { return std::string (testInfo.param.name); });

TEST (InputQuantising, PressedKeysWithoutReleasesDoNotGrowWithoutBound)
{
    StepProcessor clock;
    const auto capacity = clock.pressedKeys.capacity();

    // 600 presses: note i % 128 on channel 1 + i / 128, channels 1 to 5.
    for (int i = 0; i < 600; ++i)
        clock.addPressedKey (juce::MidiMessage::noteOn (1 + i / 128, i % 128, (juce::uint8) 100));

    EXPECT_EQ (clock.pressedKeys.capacity(), capacity);
    // At most 512 are kept, the oldest dropped: the front is press 88, note 88, and the back press
    // 599, note 87.
    EXPECT_EQ (clock.pressedKeys.size(), 512u);
    EXPECT_EQ (clock.pressedKeys.back().getNoteNumber(), 599 % 128);
    EXPECT_EQ (clock.pressedKeys.front().getNoteNumber(), (600 - 512) % 128);
}

TEST (InputQuantising, InputForAStepThatTheClockPassesOverWaitsForTheFirstStepAhead)
{
    // A step lasts 0.66 samples: the clock hands on the first steps of each block and passes
    // over the rest.
    const auto absurd = playingAt (0.0, 1.0e6);
    Clock clock;
    // A first block so that steps have already passed when the second starts.
    clock.runBlock (absurd, sampleRate, 512, bpm);
    clock.runBlock (absurd, sampleRate, 512, bpm, 1.0, { Clock::noteOn (60, 0), Clock::noteOn (64, 100), Clock::noteOff (64, 300) });
    // The step after the last tick handed on in the second block.
    const auto stepAhead = clock.lastTickStep + 1;

    ASSERT_EQ (clock.quantisedNotes.size(), 3u);
    EXPECT_LT (clock.quantisedNotes[0].step, stepAhead) << "a step the clock handed on keeps its input";
    EXPECT_EQ (clock.quantisedNotes[1].step, stepAhead);
    EXPECT_EQ (clock.quantisedNotes[2].step, stepAhead);

    // The next block must hand on, at hundredth 0, the step the waiting input was moved to.
    clock.runBlock (absurd, sampleRate, 512, bpm);

    EXPECT_TRUE (std::any_of (clock.ticks.begin(), clock.ticks.end(), [stepAhead] (const Clock::Tick& tick)
    {
        return tick.step == stepAhead && tick.hundredth == 0;
    }));
}
