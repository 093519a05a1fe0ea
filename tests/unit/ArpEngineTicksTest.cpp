/*
 * Drives the arpeggiator engine, a tick-by-tick engine subclass and the plugin processor with
 * scripted key presses, pattern lists and host automation, then checks which row sounds on each
 * step. Each test first shapes the song: makePatterns sets order and chain flags, step counts are
 * set under the song lock, and triggers are added. It then presses keys at sample positions, and
 * only after that runs playUntil to a step and hundredth. The fixture turns the output into row
 * labels or note lists for comparison. Counters such as patternChangedCalls are reset after setup,
 * so only the action under test is counted.
 */
#include "EngineRunFixture.h"

// Tick processing through the engine's block entry: which pattern and row each step plays, how
// trigger keys switch patterns and stand for chords, and saved set 0. Every marked row plays
// held note 1 transposed so that the note tells the pattern and the row (see markRows).

namespace
{
    // Pressed at sample 0 in most tests; playedRows reads the marked rows relative to this key.
    constexpr int baseKey = 30;

    //==========================================================================================
    struct ChainCase
    {
        const char* name;
        // One chain flag per pattern; a true flag chains that pattern after the one before it.
        std::vector<bool> chained;
        // Step count per pattern, indexed like chained; the loop in the test reads one entry per
        // pattern.
        std::vector<int> steps;
        // Pattern selected before the key goes down; it may lie beyond the list.
        int startIndex;
        // The run stops one hundredth into this step, so labels cover steps 0 to lastStep
        // inclusive; 10 gives eleven labels.
        int lastStep;
        // Space-separated labels: the letter names the pattern, the number names its row.
        const char* expected;
    };

    // Prints only the case name, so gtest's failure output shows that instead of raw bytes.
    void PrintTo (const ChainCase& c, std::ostream* os)    { *os << c.name; }

    class ChainWalk : public EngineRunTest,
                      public testing::WithParamInterface<ChainCase> {};
}

TEST_P (ChainWalk, eachStepPlaysTheRowOfThePatternWhoseTurnItIs)
{
    const auto& c = GetParam();
    makePatterns (c.chained);

    for (int p = 0; p < (int) c.steps.size(); ++p)
    {
        underLock ([&] { raw (pattern (p)).steps = c.steps[(size_t) p]; });
        markRows (p);
    }

    select (c.startIndex);
    // The key goes down at sample 0, after the selection, so step 0 already plays from the
    // selected position.
    press (baseKey, 0);

    // Ending one hundredth into lastStep takes that step's note-on into the output.
    const auto out = playUntil (at (c.lastStep, 1));
    EXPECT_EQ (playedRows (out, baseKey, 0, c.lastStep), c.expected);
}

// With flags {false, true, false} and steps {4, 2, 2}, A and B form a six-step chain (A0 to A3,
// B0, B1), and C loops alone. Starting at 1 or at 7 still walks A's chain. With 20 steps on 16
// rows, step 16 is expected to play A0.
INSTANTIATE_TEST_SUITE_P (Chains, ChainWalk, testing::Values (
    ChainCase { "chainOfTwoLeavesOutTheUnchainedPattern", { false, true, false }, { 4, 2, 2 }, 0, 10,
                "A0 A1 A2 A3 B0 B1 A0 A1 A2 A3 B0" },
    ChainCase { "startingInsideAChainFallsBackToItsStart", { false, true, false }, { 4, 2, 2 }, 1, 10,
                "A0 A1 A2 A3 B0 B1 A0 A1 A2 A3 B0" },
    ChainCase { "anUnchainedPatternRepeatsOnItsOwn", { false, true, false }, { 4, 2, 2 }, 2, 4,
                "C0 C1 C0 C1 C0" },
    ChainCase { "aSingleThreeStepPatternRepeats", { false }, { 3 }, 0, 5,
                "A0 A1 A2 A0 A1 A2" },
    ChainCase { "aStoredIndexBeyondTheListWalksTheFirstPatternsChain", { false, true, false }, { 4, 2, 2 }, 7, 7,
                "A0 A1 A2 A3 B0 B1 A0 A1" },
    ChainCase { "stepsBeyondTheRowsStopAtTheLastRow", { false }, { 20 }, 0, 16,
                "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 A10 A11 A12 A13 A14 A15 A0" },
    ChainCase { "noStepsPlaysTheFirstRow", { false }, { 0 }, 0, 2,
                "A0 A0 A0" }),
    [] (const testing::TestParamInfo<ChainCase>& testCase) { return std::string (testCase.param.name); });

using Ticks = EngineRunTest;

// A has two steps and B one, chained, so step 2 plays B and step 3 returns to A, each switch
// pushing once.
TEST_F (Ticks, chainStepsPushThePatternAndRaiseTheChangeFlags)
{
    makePatterns ({ false, true });
    underLock ([this]
    {
        raw (pattern (0)).steps = 2;
        raw (pattern (1)).steps = 1;
    });
    press (baseKey, 0);
    // Runs through the end of step 1, so the reset below clears only the pushes and flags raised
    // during setup.
    playUntil (at (1, 99));
    patternChangedCalls = 0;
    settings->uiSync.clear (UiSync::gridChanged);

    playUntil (at (2, 1));

    EXPECT_EQ (currentIndex(), 1);
    EXPECT_EQ (patternChangedCalls, 1);
    EXPECT_TRUE (settings->uiSync.isRaised (UiSync::gridChanged));

    playUntil (at (3, 1));
    EXPECT_EQ (currentIndex(), 0);
    EXPECT_EQ (patternChangedCalls, 2);
}

// Shrinking A to 4 while its row 10 plays lets row 10 finish; step 11 then leaves A for the
// chained B.
TEST_F (Ticks, fewerStepsTakeEffectAtTheNextStepAndTheChainMovesOn)
{
    makePatterns ({ false, true });
    underLock ([this] { raw (pattern (1)).steps = 2; });
    markRows (0);
    markRows (1);
    press (baseKey, 0);

    // Stops halfway through step 10, so the cut lands while row 10 plays.
    auto out = playUntil (at (10, 50));
    underLock ([this] { pattern (0).setSteps (4); });
    const auto later = playUntil (at (13, 1));
    // playUntil returns only the latest stretch's output, so both stretches are joined before
    // reading steps 0 to 13.
    out.insert (out.end(), later.begin(), later.end());

    // Row 10 plays its step out; B takes over where step 11 starts, with its first row.
    EXPECT_EQ (playedRows (out, baseKey, 0, 13), "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 A10 B0 B1 A0");
    // A restarts at global step 13 with its row 0, and the expected offset is that step negated.
    EXPECT_EQ (engine().stepOffset, -13);
}

TEST_F (Ticks, theWaitBeforeStepZeroStartsNoRowAndSelectsNoPattern)
{
    // With the host stopped, the clock waits the song's 25 hundredths: step 0 starts at sample 1500.
    hostPlaying = false;
    settings->uiSync.displayShowing = true;
    makePatterns ({ false, true });
    markRows (0);
    // B sits inside A's chain, so playing is expected to fall back to A, but not before step 0
    // begins.
    select (1);
    press (baseKey, 0);

    EXPECT_TRUE (playUntil (1500).empty());
    EXPECT_EQ (currentIndex(), 1);
    EXPECT_EQ (settings->uiSync.getNumEvents(), 0);

    // The first note-on lands exactly at sample 1500, the last sample of this run, and A becomes
    // current only then.
    EXPECT_EQ (only (playUntil (1501), 0x90), (std::vector<EngineOutput> { on (1500, baseKey, 100) }));
    EXPECT_EQ (currentIndex(), 0);
}

TEST_F (Ticks, aRowWithAStartOffsetTakesTheInputWhereItStarts)
{
    underLock ([this]
    {
        // Row 0 plays held note 1; row 1 starts 30 hundredths into its step and plays held note 2.
        raw (current().getRow (0)->getCell (0)).note = 1;
        auto& row = *current().getRow (1);
        raw (row).startOffset = 30;
        raw (row.getCell (0)).note = 2;
    });
    press (baseKey, 0);
    // The second key is pressed where step 1 starts, 30 hundredths before row 1 starts.
    press (baseKey + 2, at (1));

    playUntil (at (1, 30));
    // Through hundredth 30 of step 1 only the first key is held, yet the row starting there plays
    // the second key.
    EXPECT_EQ (engine().getHeldNoteNumbers (true), (juce::Array<int> { baseKey }));

    // Were the key still missing, the row would play note 1 in its place.
    EXPECT_EQ (only (playUntil (at (1, 31)), 0x90), (std::vector<EngineOutput> { on (at (1, 30), baseKey + 2, 100) }));
}

//==============================================================================================
namespace
{
    struct TriggerSetup
    {
        // The key that fires the trigger.
        int note;
        int pattern;    // -1: none
        // Notes the trigger key stands for while it is down; may be empty.
        std::vector<int> chord;
    };

    struct Key
    {
        int note;
        bool down;
        // Sample position at which the key goes down or up, built with step() from a step and
        // hundredth.
        juce::int64 sample;
    };

    struct TriggerCase
    {
        const char* name;
        std::vector<TriggerSetup> triggers;
        std::vector<Key> keys;
        int lastStep;
        // Labels from step 4 to lastStep; steps 0 to 3 are left out.
        const char* expectedFromStep4;
        // Held note numbers after the run, in the order getHeldNoteNumbers (true) returns them.
        std::vector<int> expectedHeld;
    };

    void PrintTo (const TriggerCase& c, std::ostream* os)    { *os << c.name; }

    // Shorthand for EngineRunTest::at, constexpr so the case table below can use it.
    constexpr juce::int64 step (int s, int hundredth = 0)    { return EngineRunTest::at (s, hundredth); }

    /** Patterns A and B of 16 steps, C of 2 steps with D (2 steps) chained after it, and E of 2
        steps on its own; the base key is held from the start, so it is always held note 1. */
    class Triggers : public EngineRunTest,
                     public testing::WithParamInterface<TriggerCase>
    {
    protected:
        void SetUp() override
        {
            makePatterns ({ false, false, false, true, false });

            for (int p = 0; p < 5; ++p)
            {
                markRows (p);
                underLock ([&] { raw (pattern (p)).steps = p < 2 ? 16 : 2; });
            }

            // Clears the song's triggers, so each case runs with only the ones it lists.
            underLock ([this] { removeAllTriggers (song); });
            // Pressed after the patterns are made, so the base key comes before any key a case
            // presses.
            press (baseKey, 0);
        }

        void addTrigger (const TriggerSetup& setup)
        {
            // The SongEdit lock covers every change to the new trigger and ends with the function.
            const AppSettings::SongEdit lock (*settings);
            auto& trigger = appendTrigger (song);
            raw (trigger).note = setup.note;
            // Chord notes are appended in the table's order.
            raw (trigger).heldNotes.addArray (setup.chord.data(), (int) setup.chord.size());

            // With -1 the trigger keeps no pattern, so its key only stands for its chord.
            if (setup.pattern >= 0)
                trigger.setPatternByIndex (setup.pattern);
        }
    };
}

TEST_P (Triggers, aTriggerKeySwitchesAtItsStepAndStandsForItsChord)
{
    const auto& c = GetParam();

    for (const auto& setup : c.triggers)
        addTrigger (setup);

    // All presses and releases are queued at their samples, in table order, before any playing.
    for (const auto& key : c.keys)
    {
        if (key.down)
            press (key.note, key.sample);
        else
            release (key.note, key.sample);
    }

    const auto out = playUntil (at (c.lastStep, 1));

    EXPECT_EQ (playedRows (out, baseKey, 4, c.lastStep), c.expectedFromStep4);
    EXPECT_EQ (engine().getHeldNoteNumbers (true), juce::Array<int> (c.expectedHeld.data(), (int) c.expectedHeld.size()));
}

// Key 36 at step 8 switches to B at step 8, and B plays its own row 8, so the step position
// carries over. Pressed at (7, 60), the key rounds to step 8 with the same result. Switching at
// step 5 to the two-step C lands past C's end, so the chain moves on to D's row 0 (A4 D0 D1 C0
// C1), while E, on its own, restarts at E0. Pads: 36 at 5 gives B, 37 at 7 gives A, and 36 again
// at 9 gives B without any release.
INSTANTIATE_TEST_SUITE_P (Keys, Triggers, testing::Values (
    TriggerCase { "switchesAtHundredthZeroAndHoldsTheChordInsteadOfTheKey",
                  { { 36, 1, { 60, 64 } } }, { { 36, true, step (8) } }, 9,
                  "A4 A5 A6 A7 B8 B9", { baseKey, 60, 64 } },
    TriggerCase { "aKeyPlayedLateSwitchesAtTheStepItIsRoundedTo",
                  { { 36, 1, { 60, 64 } } }, { { 36, true, step (7, 60) } }, 9,
                  "A4 A5 A6 A7 B8 B9", { baseKey, 60, 64 } },
    TriggerCase { "releasingTheKeyReleasesItsChord",
                  { { 36, 1, { 60, 64 } } }, { { 36, true, step (8) }, { 36, false, step (10) } }, 10,
                  "A4 A5 A6 A7 B8 B9 B10", { baseKey } },
    TriggerCase { "aChordNotePressedAsAKeyOfItsOwnOutlastsTheTriggerKey",
                  { { 36, 1, { 60, 64 } } }, { { 36, true, step (8) }, { 60, true, step (9) }, { 36, false, step (10) } }, 10,
                  "A4 A5 A6 A7 B8 B9 B10", { baseKey, 60 } },
    TriggerCase { "aChordNoteReleasedAsAKeyStaysWhileTheTriggerKeyIsDown",
                  { { 36, 1, { 60, 64 } } }, { { 36, true, step (8) }, { 60, true, step (9) }, { 60, false, step (10) } }, 10,
                  "A4 A5 A6 A7 B8 B9 B10", { baseKey, 60, 64 } },
    TriggerCase { "anotherTriggerKeyStillHoldsASharedChordNote",
                  { { 36, -1, { 60, 64 } }, { 38, -1, { 60, 67 } } },
                  { { 36, true, step (8) }, { 38, true, step (9) }, { 36, false, step (10) } }, 10,
                  "A4 A5 A6 A7 A8 A9 A10", { baseKey, 60, 67 } },
    TriggerCase { "withoutAPatternTheKeyOnlyStandsForItsChord",
                  { { 36, -1, { 60, 64 } } }, { { 36, true, step (8) } }, 9,
                  "A4 A5 A6 A7 A8 A9", { baseKey, 60, 64 } },
    TriggerCase { "withoutAChordTheKeySwitchesAndHoldsNothing",
                  { { 36, 1, {} } }, { { 36, true, step (8) } }, 9,
                  "A4 A5 A6 A7 B8 B9", { baseKey } },
    TriggerCase { "ofTwoTriggersWithTheSameKeyTheFirstWins",
                  { { 36, 1, { 60 } }, { 36, 2, { 67 } } }, { { 36, true, step (8) } }, 9,
                  "A4 A5 A6 A7 B8 B9", { baseKey, 60 } },
    TriggerCase { "switchingAtLocalStep5ToATwoStepChainStartMovesOnInTheChain",
                  { { 36, 2, {} } }, { { 36, true, step (5) } }, 8,
                  "A4 D0 D1 C0 C1", { baseKey } },
    TriggerCase { "switchingAtLocalStep5ToATwoStepPatternOnItsOwnStartsIt",
                  { { 36, 4, {} } }, { { 36, true, step (5) } }, 8,
                  "A4 E0 E1 E0 E1", { baseKey } },
    TriggerCase { "padsThatSendNoNoteOffsSwitchAtEveryHit",
                  { { 36, 1, {} }, { 37, 0, {} } },
                  { { 36, true, step (5) }, { 37, true, step (7) }, { 36, true, step (9) } }, 10,
                  "A4 B5 B6 A7 A8 B9 B10", { baseKey } }),
    [] (const testing::TestParamInfo<TriggerCase>& testCase) { return std::string (testCase.param.name); });

namespace
{
    /** An engine whose ticks a test hands on one by one. */
    class TickDriver : public ArpEngine
    {
    public:
        using ArpEngine::ArpEngine;
        using ArpEngine::processTick;
    };
}

TEST_F (Ticks, whileTheAssignTableCapturesATriggerKeySwitchesNothing)
{
    // The block entry does not run the arpeggiator while capturing; the flag may still be set by
    // the editor in the middle of a block.
    makePatterns ({ false, false });

    {
        const AppSettings::SongEdit lock (*settings);
        // Trigger 0 exists in the song without being added; it gets key 36 and pattern 1.
        auto* trigger = song.getTrigger (0);
        trigger->setNote (36);
        trigger->setPatternByIndex (1);
    }

    // The driver plays the live song on this thread, which holds the song lock for it.
    const AppSettings::SongLock songLock (*settings);
    TickDriver driver (*settings, song);
    // The note-on is queued under step 8, the step its tick must match.
    driver.quantisedNotes.emplace_back (8, MidiMessageEx (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100)));
    EventList events;

    settings->midiCaptureActive = true;
    driver.processTick (8, 0, 0, events);
    EXPECT_EQ (driver.getCurrentPatternIndex(), 0);

    settings->midiCaptureActive = false;
    driver.processTick (8, 1, 0, events);
    EXPECT_EQ (driver.getCurrentPatternIndex(), 0) << "triggers act at hundredth 0 only";

    driver.processTick (9, 0, 0, events);
    EXPECT_EQ (driver.getCurrentPatternIndex(), 0) << "the key belongs to step 8";

    // A new key for step 10, met at hundredth 0 with capture off, is the first to switch.
    driver.quantisedNotes.emplace_back (10, MidiMessageEx (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100)));
    driver.processTick (10, 0, 0, events);
    EXPECT_EQ (driver.getCurrentPatternIndex(), 1);
}

TEST_F (Ticks, savedSetZeroTakesTheChordOnTheTickAfterItSettles)
{
    press (60, 0);
    press (64, 0);

    playUntil (at (0, 1));
    EXPECT_TRUE (engine().savedHeldNotes[0].empty()) << "the chord arrived during tick (0, 0)";

    playUntil (at (0, 1) + 1);
    // The chord {60, 64} is saved one sample past (0, 1), on the tick after the one that brought
    // it.
    EXPECT_EQ (engine().savedHeldNotes[0], (std::vector<int> { 60, 64 }));

    // After 64 goes up at step 2, set 0 shrinks to {60} one sample past (2, 1).
    release (64, at (2));
    playUntil (at (2, 1) + 1);
    EXPECT_EQ (engine().savedHeldNotes[0], (std::vector<int> { 60 }));

    release (60, at (3));
    // Releasing the last key at step 3 leaves nothing held by step 5, yet set 0 keeps {60}.
    playUntil (at (5));
    EXPECT_EQ (engine().getActiveHeldNoteCount (false), 0);
    EXPECT_EQ (engine().savedHeldNotes[0], (std::vector<int> { 60 })) << "an empty list is never saved";
}

//==============================================================================================
namespace
{
    struct SelectCase
    {
        const char* name;
        int startIndex;
        // True calls selectNextPattern, false calls selectPreviousPattern.
        bool next;
        bool chainAware;
        // The bool the select call returns.
        bool expectedResult;
        int expectedIndex;
        // patternChangedCalls after the call; 0 in every case where nothing is selected.
        int expectedPushes;
    };

    void PrintTo (const SelectCase& c, std::ostream* os)    { *os << c.name; }

    /** X, then the chain A, B^, C^, then Y. */
    class Selection : public SongModelTest,
                      public testing::WithParamInterface<SelectCase> {};
}

TEST_P (Selection, previousAndNextPickTheirTargetAndTellWhetherTheySelected)
{
    const auto& c = GetParam();
    makePatterns ({ false, false, true, true, false });
    select (c.startIndex);
    // Counting starts here, so the select during setup is left out.
    patternChangedCalls = 0;

    auto& engine = settings->engine;
    bool result = false;

    {
        const AppSettings::SongEdit lock (*settings);
        result = c.next ? engine.selectNextPattern (c.chainAware) : engine.selectPreviousPattern (c.chainAware);
    }

    EXPECT_EQ (result, c.expectedResult);
    EXPECT_EQ (currentIndex(), c.expectedIndex);
    EXPECT_EQ (patternChangedCalls, c.expectedPushes);
}

// Indices are X 0, A 1, B 2, C 3 and Y 4. Chain-aware previous at A goes to C, the chain's end,
// and chain-aware next at C returns to A, while Y alone has nowhere to go. A stored index of 9
// counts as 0 for plain next, selecting 1, while plain previous from it selects nothing.
INSTANTIATE_TEST_SUITE_P (Targets, Selection, testing::Values (
    SelectCase { "plainPreviousAtTheFirstPatternSelectsNothing", 0, false, false, false, 0, 0 },
    SelectCase { "plainPreviousSelectsTheOneBefore", 2, false, false, true, 1, 1 },
    SelectCase { "plainNextSelectsTheOneAfter", 1, true, false, true, 2, 1 },
    SelectCase { "plainNextAtTheLastPatternWrapsToTheFirst", 4, true, false, true, 0, 1 },
    SelectCase { "chainAwarePreviousAtAChainStartGoesToItsEnd", 1, false, true, true, 3, 1 },
    SelectCase { "chainAwarePreviousInsideAChain", 3, false, true, true, 2, 1 },
    SelectCase { "chainAwareNextAtAChainEndGoesToItsStart", 3, true, true, true, 1, 1 },
    SelectCase { "chainAwareNextOnAPatternOfItsOwnSelectsNothing", 4, true, true, false, 4, 0 },
    SelectCase { "plainNextFromAStoredIndexBeyondTheListGoesOnFromTheFirstPattern", 9, true, false, true, 1, 1 },
    SelectCase { "plainPreviousFromAStoredIndexBeyondTheListSelectsNothing", 9, false, false, false, 0, 0 }),
    [] (const testing::TestParamInfo<SelectCase>& testCase) { return std::string (testCase.param.name); });

namespace
{
    struct MoveCase
    {
        const char* name;
        // Chain flags before the move; patternNames gives the patterns the letters A, B, C in this
        // order.
        std::vector<bool> chained;
        int startIndex;
        bool down;
        const char* expectedOrder;
        // Flags after the move, in the new order.
        std::vector<bool> expectedChained;
        int expectedIndex;
        int expectedPushes;
    };

    void PrintTo (const MoveCase& c, std::ostream* os)    { *os << c.name; }

    class Moves : public SongModelTest,
                  public testing::WithParamInterface<MoveCase> {};
}

TEST_P (Moves, theMovedPatternStaysCurrentAndTheFirstIsNeverChained)
{
    const auto& c = GetParam();
    makePatterns (c.chained);
    select (c.startIndex);
    // Kept to check that the moved pattern object, not its old slot, stays current.
    const auto* moved = &current();
    patternChangedCalls = 0;

    {
        const AppSettings::SongEdit lock (*settings);

        if (c.down)
            settings->engine.moveCurrentPatternDown();
        else
            settings->engine.moveCurrentPatternUp();
    }

    EXPECT_EQ (patternNames().joinIntoString (""), c.expectedOrder);

    std::vector<bool> chained;
    // The SongLock lasts to the end of the test, covering the pattern-list reads and current().
    const AppSettings::SongLock lock (*settings);

    for (auto* p : song.getPatterns())
        chained.push_back (p->isChainedAfterPrevious());

    EXPECT_EQ (chained, c.expectedChained);
    EXPECT_EQ (&current(), moved);
    EXPECT_EQ (currentIndex(), c.expectedIndex);
    EXPECT_EQ (patternChangedCalls, c.expectedPushes);
}

// Flags travel with their patterns. Moving B down past the chained C gives A C B, with C still
// chained and B not. Moving the chained B up to the front clears its flag, since the first pattern
// is never chained.
INSTANTIATE_TEST_SUITE_P (Moves, Moves, testing::Values (
    MoveCase { "upOutOfAChainUnchainsIt", { false, true }, 1, false, "BA", { false, false }, 0, 1 },
    MoveCase { "downSwapsWithTheNext", { false, false, false }, 0, true, "BAC", { false, false, false }, 1, 1 },
    MoveCase { "downTakesTheChainFlagAlong", { false, false, true }, 1, true, "ACB", { false, true, false }, 2, 1 },
    MoveCase { "theFirstUpChangesNothing", { false, true }, 0, false, "AB", { false, true }, 0, 0 },
    MoveCase { "theLastDownChangesNothing", { false, true }, 1, true, "AB", { false, true }, 1, 0 },
    MoveCase { "aStoredIndexBeyondTheListMovesTheFirstPattern", { false, false, false }, 7, true, "BAC", { false, false, false }, 1, 1 }),
    [] (const testing::TestParamInfo<MoveCase>& testCase) { return std::string (testCase.param.name); });

//==============================================================================================
// Through the processor: the host automates "Steps" while row 5 of an 8-step pattern plays (at
// 33000); row r plays C4 + r from the key held at 0. The row plays its step out, and the step
// after a row at or past the new end plays row 0, in blocks of any size. Chained, the next
// pattern (row r plays C4 + 20 + r) starts with its row 0.
namespace
{
    struct StepsCutCase
    {
        const char* name;
        // Block sizes the processor is run with; { 1000, 333 } mixes two sizes.
        std::vector<int> blockSizes;
        // Value the host automates into the Steps parameter at sample 33000.
        int newSteps;
        // Adds a second pattern of 4 steps, chained after the first.
        bool chained;
        const char* expected;   // steps 0 to 11
    };

    void PrintTo (const StepsCutCase& c, std::ostream* os)    { *os << c.name; }

    class StepsCut : public ProcessorRunTest,
                     public testing::WithParamInterface<StepsCutCase> {};
}

TEST_P (StepsCut, theStepAfterARowAtOrPastTheNewEndPlaysRowZero)
{
    const auto& c = GetParam();
    blockSizes = c.blockSizes;

    if (c.chained)
    {
        addPattern (true);
        const AppSettings::SongEdit edit (model());
        raw (pattern (1)).steps = 4;
    }

    {
        const AppSettings::SongEdit edit (model());
        // The first pattern gets 8 steps in both variants.
        raw (pattern (0)).steps = 8;
    }

    for (int p = 0; p < (c.chained ? 2 : 1); ++p)
        for (int row = 0; row < 8; ++row)
            setRowNotes (p, row, { 1 }, 20 * p + row);

    press (60, 0);
    // Steps changes at sample 33000, while row 5 plays.
    automate (33000, *processor.steps, (float) c.newSteps);

    // Runs to the start of step 12 and lists the note sounding on each step from 0 to 11.
    EXPECT_EQ (notesOnSteps (playUntil (at (12)), 0, 11), c.expected);
}

// toFour: row 5 is past the new end at 4, so step 6 plays row 0, rows 1 to 3 follow, and step 10
// plays 60 again. toThePlayingRow sets 5, so row 5 sits at the end, step 6 plays 60, and step 11
// plays 60. toJustPastThePlayingRow sets 6, so rows 0 to 5 run and step 6 wraps to 60. Chained,
// step 6 starts the second pattern at 80 and step 10 returns to 60.
INSTANTIATE_TEST_SUITE_P (Host, StepsCut, testing::Values (
    StepsCutCase { "toFour",                { 512 },       4, false, "60 61 62 63 64 65 60 61 62 63 60 61" },
    StepsCutCase { "toFourInLongBlocks",    { 4096 },      4, false, "60 61 62 63 64 65 60 61 62 63 60 61" },
    StepsCutCase { "toFourInOddBlocks",     { 1000, 333 }, 4, false, "60 61 62 63 64 65 60 61 62 63 60 61" },
    StepsCutCase { "toTwo",                 { 512 },       2, false, "60 61 62 63 64 65 60 61 60 61 60 61" },
    StepsCutCase { "toOne",                 { 512 },       1, false, "60 61 62 63 64 65 60 60 60 60 60 60" },
    StepsCutCase { "toThePlayingRow",       { 512 },       5, false, "60 61 62 63 64 65 60 61 62 63 64 60" },
    StepsCutCase { "toJustPastThePlayingRow", { 512 },     6, false, "60 61 62 63 64 65 60 61 62 63 64 65" },
    StepsCutCase { "toFourInAChain",        { 512 },       4, true,  "60 61 62 63 64 65 80 81 82 83 60 61" }),
    [] (const testing::TestParamInfo<StepsCutCase>& testInfo) { return std::string (testInfo.param.name); });
