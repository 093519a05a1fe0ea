/*
 * Tests the arpeggiator engine's held-note list. A fixture turns short operation codes into engine
 * calls on a fresh model, holding the song-edit lock for the whole case, and prints the list as
 * text for comparison. Parameterised tables cover op sequences (with invariants checked after
 * every op), the redraw flags each op raises, saved sets with their text and restore, read-only
 * queries, slot creation and pairwise comparison by priority. The last part runs the processor
 * fixture: it changes the applying note priority at step 8 by several routes, or switches to
 * "Order pressed", and compares the notes played on each step.
 */
#include "EngineRunFixture.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <optional>
#include <set>

namespace
{
    /** Drives the live engine of a fresh model with short operation codes:
          +60      holdNote (60, nextNoteSlot), as the engine's callers pass it
          +60@5    holdNote (60, 5)
          -60      releaseHeldNote (60)
          a60      addHeldNote (60); a-1 only re-sorts
          L / U / UR   latchHeldNotes / unlatchHeldNotes (false) / unlatchHeldNotes (true)
          l3 / u3 / ur3   setHeldNoteLatched (3, true, false) / (3, false, false) / (3, false, true)
          s5       setNextNoteSlot (5)
          =60,-1   setHeldNotes ({ 60, -1 })
          r0       restoreSavedHeldNotes (0)
          c / R0 / R1   clearHeldNotes / removeHeldNotes (false) / removeHeldNotes (true)
          k60      key 60 is down (a quantised note-on)
          p2 / m0 / h1 / g0   song's shared priority, shared move-left, hold mode, sharing
          P2 / M1  the current pattern's own priority and move-left
        The list reads as text: "60 -- 67L", one item per entry, "--" for an empty entry, "L" when
        latched, "#n" for the press order when the expected text asks for it. */
    class HeldNotes : public testing::Test
    {
    protected:
        // Every case starts low to high without move-left, with middle C named C3.
        HeldNotes()
        {
            // With middle C as 3, note 60 is named C3, which the saved-set text and label
            // expectations rely on; one label test later switches it to 4.
            settings.middleC = 3;
            // Priority 1 is the low-to-high order the default cases expect; the tables switch with
            // p2 for high to low and p3 for order pressed.
            song().globalNotePriority = 1;
            song().globalMoveLeft = false;
        }

        ArpEngine& engine()   { return settings.engine; }
        Song& song()          { return settings.song; }

        // The leading characters of the code pick the engine call, so the checks' order matters:
        // "ur" before "u", "L" and "U" as whole codes before the "l" and "u" prefixes. startsWith
        // is case sensitive, so "R1" and "r1" reach different calls.
        void apply (const juce::String& op)
        {
            // Shared by the letter codes only: stripping leading signs and letters turns "p2" into
            // 2 and "R1" into 1. The note codes read substring (1) instead, because stripping
            // would lose a sign: for "+-2" arg is 2, while substring (1) gives -2.
            const auto arg = op.trimCharactersAtStart ("+-aLUlursrRkpmhgPM").getIntValue();
            auto& e = engine();

            // The "@" form must be tested first, or "+60@5" would fall into the plain "+" branch;
            // getIntValue reads only the leading digits there, so it would hold 60 at the next
            // slot.
            if (op.startsWith ("+") && op.contains ("@"))
                e.holdNote (op.substring (1).getIntValue(), op.fromFirstOccurrenceOf ("@", false, false).getIntValue());
            else if (op.startsWith ("+"))   e.holdNote (op.substring (1).getIntValue(), e.getNextNoteSlot());
            else if (op.startsWith ("-"))   e.releaseHeldNote (op.substring (1).getIntValue());
            else if (op.startsWith ("a"))   e.addHeldNote (op.substring (1).getIntValue());
            else if (op == "L")             e.latchHeldNotes();
            else if (op == "U")             e.unlatchHeldNotes (false);
            else if (op == "UR")            e.unlatchHeldNotes (true);
            else if (op.startsWith ("ur"))  e.setHeldNoteLatched (op.substring (2).getIntValue(), false, true);
            else if (op.startsWith ("u"))   e.setHeldNoteLatched (op.substring (1).getIntValue(), false, false);
            else if (op.startsWith ("l"))   e.setHeldNoteLatched (op.substring (1).getIntValue(), true, false);
            else if (op.startsWith ("s"))   e.setNextNoteSlot (op.substring (1).getIntValue());
            else if (op.startsWith ("="))   e.setHeldNotes (parseNotes (op.substring (1)));
            else if (op.startsWith ("r"))   e.restoreSavedHeldNotes (op.substring (1).getIntValue());
            else if (op == "c")             e.clearHeldNotes();
            else if (op.startsWith ("R"))   e.removeHeldNotes (arg != 0);
            else if (op.startsWith ("k"))   pressKey (arg);
            else if (op.startsWith ("p"))   song().globalNotePriority = arg;
            else if (op.startsWith ("m"))   song().globalMoveLeft = arg != 0;
            else if (op.startsWith ("h"))   song().holdMode = arg != 0;
            else if (op.startsWith ("g"))   song().globalPatternSettings = arg != 0;
            else if (op.startsWith ("P"))   raw (*e.getCurrentPattern()).notePriority = arg;
            else if (op.startsWith ("M"))   raw (*e.getCurrentPattern()).moveLeftWhenNoteReleased = arg != 0;
            else                            FAIL() << "unknown operation " << op;
        }

        // An empty string yields no tokens, so a table's empty setup applies nothing instead of
        // failing as an unknown operation.
        void applyAll (const juce::String& ops)
        {
            for (const auto& op : juce::StringArray::fromTokens (ops, " ", ""))
                apply (op);
        }

        // The empty marker is written before the suffixes, so a press order still shows on a gap,
        // as "--#0" in one table.
        juce::String describe (bool withPressOrder)
        {
            juce::StringArray items;

            // Entries come in list order, so a gap prints at its own index rather than being
            // skipped.
            for (const auto& entry : engine().getHeldNotes())
            {
                juce::String item (entry.isEmpty() ? juce::String ("--") : juce::String (entry.note));

                if (entry.latched)
                    item << "L";

                if (withPressOrder)
                    item << "#" << entry.pressOrder;

                items.add (item);
            }

            return items.joinIntoString (" ");
        }

        /** The rules that hold after every operation: no note twice, latched entries hold a
            note and lie among the first 8; after an add or a release, no empty unlatched entry last. */
        void expectInvariants (const juce::String& op)
        {
            // Checks run on the live list right after a single op, so a rule broken in the middle
            // of a step is reported with the op that broke it.
            const auto& list = engine().getHeldNotes();
            std::set<int> notes;

            for (size_t i = 0; i < list.size(); ++i)
            {
                if (! list[i].isEmpty())
                {
                    // set::insert returns false as its second value when the note is already
                    // present, which flags a duplicate.
                    EXPECT_TRUE (notes.insert (list[i].note).second) << "note twice after " << op;
                }

                if (list[i].latched)
                {
                    EXPECT_FALSE (list[i].isEmpty()) << "latched empty entry after " << op;
                    // Latched entries must stay within numHeldNoteSlots; entries beyond them may
                    // exist but never latched, as the ten-note setHeldNotes case shows.
                    EXPECT_LT (i, (size_t) ArpEngine::numHeldNoteSlots) << "latched beyond the slots after " << op;
                }
            }

            // Only adds and releases, "a-1" included, must trim a trailing unlatched gap;
            // setHeldNotes may leave one, as "=60,-1,-1" gives "60L --".
            const auto addsOrReleases = op.startsWith ("+") || op.startsWith ("-") || op.startsWith ("a")
                                     || op == "UR" || op.startsWith ("ur");

            // Skipped on an empty list, where back() has no entry to read.
            if (addsOrReleases && ! list.empty())
            {
                EXPECT_TRUE (! list.back().isEmpty() || list.back().latched) << "empty entry last after " << op;
            }
        }

        // "60,-1" gives { 60, -1 }; each comma-separated item becomes one entry in order, repeats
        // and out-of-range values kept for the engine to refuse.
        static std::vector<int> parseNotes (const juce::String& text)
        {
            std::vector<int> notes;

            for (const auto& item : juce::StringArray::fromTokens (text, ",", ""))
                notes.push_back (item.getIntValue());

            return notes;
        }

        // Queues a note-on at offset 0 among the quantised notes, which marks the key as down: an
        // unlatch with release then keeps that note, as "k64" followed by "UR" leaves 64.
        void pressKey (int note)
        {
            engine().quantisedNotes.emplace_back (0, MidiMessageEx (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100)));
        }

        // Declared before settings, so it is built first and destroyed after it; members are
        // constructed in declaration order.
        ScopedTemporaryHome home;
        // The model under test; engine() and song() return its members, and the lock declared
        // after it is built once the settings exist and released before they go.
        AppSettings settings;
        /** Held, as the editor and the audio thread hold it while they change the list. */
        const AppSettings::SongEdit lock { settings };
    };

    // One step of a sequence: its ops run one by one, then the list's text must match.
    struct Step
    {
        const char* ops;
        // A "#" anywhere in this text makes describe print press orders for the whole list.
        const char* expected;
    };

    struct SequenceCase
    {
        // Also the test's name through sequenceName, so it must be letters, digits and underscores
        // only, as gtest requires of parameter names.
        const char* name;
        std::vector<Step> steps;
    };

    class HeldNoteSequences : public HeldNotes,
                              public testing::WithParamInterface<SequenceCase> {};

    // Lets gtest print the case's name in failure output instead of its raw bytes.
    void PrintTo (const SequenceCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    std::string sequenceName (const testing::TestParamInfo<SequenceCase>& info)
    {
        return info.param.name;
    }
}

// Every step keeps the list left by the steps before it, so each row of the table is one
// continuous story.
TEST_P (HeldNoteSequences, listAfterEachStep)
{
    for (const auto& step : GetParam().steps)
    {
        for (const auto& op : juce::StringArray::fromTokens (step.ops, " ", ""))
        {
            apply (op);
            expectInvariants (op);
        }

        const juce::String expected (step.expected);
        // describe is asked for press orders only when the expected text shows them, so most rows
        // compare plain notes.
        EXPECT_EQ (describe (expected.contains ("#")), expected) << "after " << step.ops;
    }
}

// Example: in LowToHighGapTakesLowerNote, releasing 64 leaves "60 -- 67", and 62, falling between
// 60 and 67, fills the gap; in LowToHighHigherNotePassesGap, 70 lies past 67 and is appended with
// the gap kept, then 65 fills it.
INSTANTIATE_TEST_SUITE_P (Table, HeldNoteSequences, testing::Values (
    SequenceCase { "LowToHighGapTakesLowerNote",
        { { "+60", "60" }, { "+64", "60 64" }, { "+67", "60 64 67" },
          { "-64", "60 -- 67" }, { "+62", "60 62 67" } } },
    SequenceCase { "LowToHighHigherNotePassesGap",
        { { "+60 +64 +67 -64", "60 -- 67" }, { "+70", "60 -- 67 70" }, { "+65", "60 65 67 70" } } },
    SequenceCase { "LowToHighLastReleaseDropsGapsBeforeIt",
        { { "+60 +64 +67 -64", "60 -- 67" }, { "-67", "60" }, { "-60", "" } } },
    SequenceCase { "LowToHighMoveLeft",
        { { "m1 +60 +64 +67", "60 64 67" }, { "-64", "60 67" }, { "+62", "60 62 67" }, { "+59", "59 60 62 67" } } },
    SequenceCase { "HighToLowMoveLeft",
        { { "p2 m1 +60", "60" }, { "+64", "64 60" }, { "+67", "67 64 60" }, { "-64", "67 60" } } },
    SequenceCase { "HighToLowGapTakesHigherNote",
        { { "p2 +60 +64 +67", "67 64 60" }, { "-64", "67 -- 60" }, { "+62", "67 62 60" } } },
    SequenceCase { "HighToLowLowerNotePassesGap",
        { { "p2 +60 +64 +67 -64", "67 -- 60" }, { "+58", "67 -- 60 58" } } },
    SequenceCase { "OrderPressedMoveLeft",
        { { "p3 m1 +67", "67#0" }, { "+60", "67#0 60#1" }, { "-67", "60#1" }, { "+64", "60#1 64#2" },
          { "+62", "60#1 64#2 62#3" }, { "-64", "60#1 62#3" } } },
    SequenceCase { "OrderPressedRemembersThePressesOfAnotherPriority",
        { { "m1 +67 +64 +60", "60 64 67" }, { "-67", "60 64" }, { "+59", "59 60 64" }, { "p3 a-1", "64 60 59" },
          { "p1 a-1", "59 60 64" }, { "p3 a-1", "64 60 59" } } },
    SequenceCase { "OrderPressedStartsAfreshOnceNothingIsHeld",
        { { "p3 m1 +67 +60 -67 -60", "" }, { "+64", "64#0" } } },
    SequenceCase { "OrderPressedGapTakenThenSortedByPress",
        { { "p3 +67 +60", "67#0 60#1" }, { "-67", "--#0 60#1" }, { "+64", "60#1 64#2" } } },
    SequenceCase { "PatternOwnSettingsWhenNotShared",
        { { "g0 P2 M1 +60 +64 +67", "67 64 60" }, { "-64", "67 60" },
          { "M0 -67", "-- 60" }, { "P1 a-1", "-- 60" } } },
    SequenceCase { "LatchedKeepsIndexWithMoveLeft",
        { { "m1 +60 +64 +67 l1", "60 64L 67" }, { "-60", "67 64L" }, { "-67", "-- 64L" },
          { "+62", "62 64L" } } },
    SequenceCase { "LatchedKeepsIndexWithoutMoveLeft",
        { { "+60 +64 +67 l1", "60 64L 67" }, { "-60", "-- 64L 67" }, { "+58", "58 64L 67" },
          { "+70", "58 64L 67 70" } } },
    SequenceCase { "AllLatchedByClicksNewNoteComesAfter",
        { { "m1 +60 +64 l0 l1", "60L 64L" }, { "+62", "60L 64L 62" },
          { "-62", "60L 64L" }, { "-60", "60L 64L" }, { "u0 -60", "-- 64L" } } },
    SequenceCase { "HoldModeRelatchesWholeSet",
        { { "h1 +60", "60L" }, { "+64", "60L 64L" }, { "-64", "60L 64L" }, { "+67", "60L 64L 67L" },
          { "+62", "60L 62L 64L 67L" }, { "a-1", "60L 62L 64L 67L" }, { "h0 UR", "" } } },
    SequenceCase { "HoldOffReleasesOnlyKeysUpMoveLeft",
        { { "m1 h1 +60 +64 +67 h0 k64", "60L 64L 67L" }, { "UR", "64" } } },
    SequenceCase { "HoldOffReleasesOnlyKeysUpLeavingGaps",
        { { "h1 +60 +64 +67 h0 k64", "60L 64L 67L" }, { "UR", "-- 64" } } },
    SequenceCase { "UnlatchWithoutRelease",
        { { "+60 +64 L", "60L 64L" }, { "U", "60 64" } } },
    SequenceCase { "UnlatchWhenOneReleaseTrimsSeveralEntries",
        { { "=60,-1,-1,67", "60L -- -- 67L" }, { "UR", "" } } },
    SequenceCase { "UnlatchTrimKeepsKeysDown",
        { { "=60,-1,-1,67 k60", "60L -- -- 67L" }, { "UR", "60" } } },
    SequenceCase { "UnlatchOneSlotReleasesWhenKeyUp",
        { { "+60 +64 L k64", "60L 64L" }, { "ur1", "60L 64" }, { "ur0", "-- 64" }, { "l0", "-- 64" }, { "l1", "-- 64L" } } },
    SequenceCase { "NextSlotFillsFarSlotLatched",
        { { "+60 +64 s5", "60 64" }, { "+67", "60 64 -- -- -- 67L" },
          { "+62", "60 62 64 -- -- 67L" }, { "+70", "60 62 64 -- -- 67L 70" } } },
    SequenceCase { "NextSlotReplacesNoteOfOccupiedSlot",
        { { "+60 +64 s0 +67", "67L 64" }, { "+65", "67L 64 65" } } },
    SequenceCase { "SlotsBeyondTheEditorAreNotLatched",
        { { "+60@9", "-- -- -- -- -- -- -- -- -- 60" }, { "l9", "-- -- -- -- -- -- -- -- -- 60" } } },
    SequenceCase { "RefusedNotesAndSlots",
        { { "+60@128", "" }, { "+128 +-2 s200 +61", "61" }, { "=60,200,62", "60L -- 62L" },
          { "l-1 u-1 l8 l5", "60L -- 62L" } } },
    SequenceCase { "SetHeldNotesSkipsRepeats",
        { { "=60,60,64", "60L -- 64L" }, { "=60,64,64", "60L 64L" }, { "=-1,60", "-- 60L" },
          { "=-1,-1,60", "-- -- 60L" }, { "=60,-1,-1", "60L --" } } },
    SequenceCase { "SetHeldNotesLatchesOnlyEditorSlots",
        { { "=50,51,52,53,54,55,56,57,58,59", "50L 51L 52L 53L 54L 55L 56L 57L 58 59" },
          { "U L", "50L 51L 52L 53L 54L 55L 56L 57L 58 59" }, { "l8", "50L 51L 52L 53L 54L 55L 56L 57L 58 59" } } },
    SequenceCase { "PriorityChangeResortsWithoutGapLast",
        { { "+60 +64 +67 +72 -64", "60 -- 67 72" }, { "p2", "60 -- 67 72" }, { "a-1", "72 67 60" },
          { "p1 a-1", "60 67 72" } } },
    SequenceCase { "PriorityChangeKeepsLatchedIndex",
        { { "m1 +60 +64 +67 +72 l0", "60L 64 67 72" }, { "p2 a-1", "60L 72 67 64" } } },
    SequenceCase { "RemoveAndClear",
        { { "+60 +64 +67 l1", "60 64L 67" }, { "R1", "60 67" }, { "l0 R0", "" },
          { "+60 +64 c", "" } } }
), sequenceName);

// Holding a note that is already in the list does not move it into the requested slot; it only
// clears the pending slot.
TEST_F (HeldNotes, noteAlreadyHeldOnlyResetsTheNextSlot)
{
    applyAll ("+60 s3");
    ASSERT_EQ (engine().getNextNoteSlot(), 3);

    apply ("+60");

    EXPECT_EQ (describe (false), "60");
    // After the repeat hold, the next slot reads -1, the same value every other test sees once a
    // slot has been used.
    EXPECT_EQ (engine().getNextNoteSlot(), -1);
}

// "+60 s2 +64" puts 64 latched at index 2 with 60 still unlatched, so saved set 1 records only the
// latched note and writes -1 for every other index: { -1, -1, 64 }.
TEST_F (HeldNotes, noteIntoSlotResetsTheNextSlotAndLatchedSetIsSaved)
{
    applyAll ("+60 s2 +64");

    EXPECT_EQ (engine().getNextNoteSlot(), -1);
    EXPECT_EQ (engine().savedHeldNotes[1], (std::vector<int> { -1, -1, 64 }));
}

TEST_F (HeldNotes, releaseLeavesTheCaptureFlagToTheInput)
{
    // Ticks, hold mode and the slot labels release notes too; only a note-off at the input ends
    // a capture, and the block entry sees to that.
    applyAll ("+60 +64");
    settings.midiCaptureActive = true;

    // "-67" releases a note that was never held; the flag stays raised in that case too.
    applyAll ("-60 -67");

    EXPECT_TRUE (settings.midiCaptureActive.load());
    // Only 64 remains, so the release of 60 did take effect even though the flag stayed up.
    EXPECT_EQ (engine().getHeldNoteNumbers (true), (juce::Array<int> { 64 }));
}

namespace
{
    struct FlagCase
    {
        const char* setup;
        const char* op;
        // Whether the list-redraw flag is expected to be raised by the op.
        bool heldNotesChanged;
        // Whether the controls-redraw flag is expected to be raised by the op.
        bool controlsChanged;
    };

    class HeldNoteFlags : public HeldNotes,
                          public testing::WithParamInterface<FlagCase> {};
}

TEST_P (HeldNoteFlags, raisedExactlyWhereTheEditorMustRedraw)
{
    const auto& c = GetParam();
    applyAll (c.setup);
    // Both flags are cleared after the setup, so only what the op itself raises is seen.
    settings.uiSync.clear (UiSync::heldNotesChanged);
    settings.uiSync.clear (UiSync::controlsChanged);

    apply (c.op);

    EXPECT_EQ (settings.uiSync.isRaised (UiSync::heldNotesChanged), c.heldNotesChanged);
    EXPECT_EQ (settings.uiSync.isRaised (UiSync::controlsChanged), c.controlsChanged);
}

// Examples: a fresh "+60" raises both flags, while holding 60 again raises only the list flag;
// releasing a note on an empty list raises neither; "L", "l0" and "c" raise neither here, and "r1"
// raises both only when set 1 holds something.
INSTANTIATE_TEST_SUITE_P (Table, HeldNoteFlags, testing::Values (
    FlagCase { "", "+60", true, true },
    FlagCase { "+60", "+60", true, false },
    FlagCase { "", "+60@3", true, true },
    FlagCase { "", "a60", true, false },
    FlagCase { "+60", "-60", true, false },
    FlagCase { "", "-60", false, false },
    FlagCase { "+60", "L", false, false },
    FlagCase { "+60", "l0", false, false },
    FlagCase { "+60", "U", true, false },
    FlagCase { "+60", "c", false, false },
    FlagCase { "+60", "R1", true, false },
    FlagCase { "", "s3", true, false },
    FlagCase { "", "=60", true, true },
    FlagCase { "+60 L", "r1", true, true },
    FlagCase { "", "r1", false, false }));

namespace
{
    // A saved set written straight into the engine, its expected text, and the list after
    // restoring it over a held 48.
    struct SavedSetCase
    {
        std::vector<int> set;
        const char* text;
        const char* restored;
    };

    class SavedHeldNoteSets : public HeldNotes,
                              public testing::WithParamInterface<SavedSetCase> {};
}

// Both set indexes are checked with the same data; each pass clears and holds 48 first, so a
// restore that does nothing leaves "48".
TEST_P (SavedHeldNoteSets, textAndRestoreOfEitherSet)
{
    const auto& c = GetParam();

    for (int set = 0; set < 2; ++set)
    {
        applyAll ("c +48");
        engine().savedHeldNotes[(size_t) set] = c.set;

        EXPECT_EQ (engine().getSavedHeldNotesText (set), juce::String (c.text));

        apply ("r" + juce::String (set));
        EXPECT_EQ (describe (false), juce::String (c.restored)) << "set " << set;
    }
}

// A -1 prints as "-" in the text and "--" in the list; { -1, -1 } restores to a single gap, and an
// empty set gives empty text with 48 left in place.
INSTANTIATE_TEST_SUITE_P (Table, SavedHeldNoteSets, testing::Values (
    SavedSetCase { { 60, -1, 64 }, "[ C3 - E3 ]", "60L -- 64L" },
    SavedSetCase { { -1, -1 }, "[ - - ]", "--" },
    SavedSetCase { { -1, 72 }, "[ - C4 ]", "-- 72L" },
    SavedSetCase { {}, "", "48" },
    SavedSetCase { { 0, 127 }, "[ C-2 G8 ]", "0L 127L" }));

// l0 and l2 latch 60 and 67 while 64 stays unlatched, so set 1 saves { 60, -1, 67 }; after
// clearing and setting a pending slot, restoring set 1 brings the chord back and clears the
// pending slot.
TEST_F (HeldNotes, latchingSavesSetOneAndRestoringItBringsTheChordBack)
{
    applyAll ("+60 +64 +67 l0 l2");
    EXPECT_EQ (engine().savedHeldNotes[1], (std::vector<int> { 60, -1, 67 }));
    EXPECT_EQ (engine().getSavedHeldNotesText (1), "[ C3 - G3 ]");

    applyAll ("c s4 r1");

    EXPECT_EQ (describe (false), "60L -- 67L");
    EXPECT_EQ (engine().getNextNoteSlot(), -1);
    EXPECT_EQ (engine().savedHeldNotes[1], (std::vector<int> { 60, -1, 67 }));
}

// Saving when nothing is held keeps the set saved earlier instead of overwriting it with an empty
// one.
TEST_F (HeldNotes, saveOfAnEmptyListKeepsTheSavedSet)
{
    applyAll ("+60 L c");

    engine().saveLatchedNotes();

    EXPECT_EQ (engine().savedHeldNotes[1], (std::vector<int> { 60 }));
}

// Indexes -1, 2 and 1000 restore nothing and give empty text; only 0 and 1 name a set in these
// tests.
TEST_F (HeldNotes, unknownSavedSetsDoNothing)
{
    applyAll ("+60 L");
    engine().savedHeldNotes[0] = { 50, 52 };

    for (auto set : { -1, 2, 1000 })
    {
        engine().restoreSavedHeldNotes (set);
        EXPECT_EQ (engine().getSavedHeldNotesText (set), juce::String());
    }

    EXPECT_EQ (describe (false), "60L");
}

// A label is the note name, "(Locked)" when latched, then N: note and O: sort key; a gap keeps a
// sort key, 64 from the released note, which becomes 67 after 70 is added.
TEST_F (HeldNotes, labelsShowNameLockNoteAndSortKey)
{
    applyAll ("+60 +64 +67 -64 l0");
    const auto& list = engine().getHeldNotes();

    EXPECT_EQ (list[0].getLabel(), "C3 (Locked) N:60 O:60");
    EXPECT_EQ (list[1].getLabel(), "(Empty)  N:-1 O:64");
    EXPECT_EQ (list[2].getLabel(), "G3  N:67 O:67");

    apply ("+70");
    EXPECT_EQ (list[1].getLabel(), "(Empty)  N:-1 O:67");

    // Labels read middleC when built, so 60 becomes C4 without the list changing.
    settings.middleC = 4;
    EXPECT_EQ (list[0].getLabel(), "C4 (Locked) N:60 O:60");
}

namespace
{
    struct QueryCase
    {
        const char* ops;
        std::vector<int> notes;
        std::vector<int> notesSkippingEmpty;
        int activeCount;
        int latchedCount;
        bool allLatched;
        bool hasUnlatched;
    };

    class HeldNoteQueries : public HeldNotes,
                            public testing::WithParamInterface<QueryCase> {};
}

// Every query reads the same list, so the cases pin how gaps and latches count across the whole
// read interface.
TEST_P (HeldNoteQueries, readTheListAsTheEditorAndGenerationNeedIt)
{
    const auto& c = GetParam();
    applyAll (c.ops);
    auto& e = engine();

    std::vector<int> filled;
    // Reserved to capacity before filling; the second fill's result replaces the first rather than
    // adding to it, as the two expectations show.
    filled.reserve (ArpEngine::heldNoteCapacity);
    e.fillHeldNoteNumbers (filled, false);
    EXPECT_EQ (filled, c.notes);
    e.fillHeldNoteNumbers (filled, true);
    EXPECT_EQ (filled, c.notesSkippingEmpty);

    EXPECT_EQ (e.getHeldNoteNumbers (false), juce::Array<int> (c.notes.data(), (int) c.notes.size()));
    EXPECT_EQ (e.getHeldNoteNumbers (true), juce::Array<int> (c.notesSkippingEmpty.data(), (int) c.notesSkippingEmpty.size()));
    // Counts entries up to the last non-empty one, gaps inside included: "+60 +64 +67 -64" gives
    // 3, "=60,-1" gives 1 and "+60@9" gives 10; with true it stops at the last latched entry
    // instead, giving 1 for "l0" and 0 for "+60@9".
    EXPECT_EQ (e.getActiveHeldNoteCount (false), c.activeCount);
    EXPECT_EQ (e.getActiveHeldNoteCount (true), c.latchedCount);
    EXPECT_EQ (e.areAllHeldNotesLatched(), c.allLatched);
    EXPECT_EQ (e.hasUnlatchedHeldNote(), c.hasUnlatched);

    for (auto note : c.notesSkippingEmpty)
        EXPECT_TRUE (e.containsHeldNote (note));

    // 99 is never held in any case, so the lookup must report it absent.
    EXPECT_FALSE (e.containsHeldNote (99));
}

// "=60,-1,64" counts as not all latched because of its gap, while "=60,64" is all latched.
INSTANTIATE_TEST_SUITE_P (Table, HeldNoteQueries, testing::Values (
    QueryCase { "", {}, {}, 0, 0, false, false },
    QueryCase { "+60 +64 +67 -64", { 60, -1, 67 }, { 60, 67 }, 3, 0, false, true },
    QueryCase { "+60 +64 +67 l0", { 60, 64, 67 }, { 60, 64, 67 }, 3, 1, false, true },
    QueryCase { "=60,-1,64", { 60, -1, 64 }, { 60, 64 }, 3, 3, false, false },
    QueryCase { "=60,64", { 60, 64 }, { 60, 64 }, 2, 2, true, false },
    QueryCase { "=60,-1", { 60, -1 }, { 60 }, 1, 1, false, false },
    QueryCase { "+60@9", { -1, -1, -1, -1, -1, -1, -1, -1, -1, 60 }, { 60 }, 10, 0, false, false }));

namespace
{
    struct SlotCase
    {
        const char* ops;
        int index;
        bool onlyNonEmpty;
        bool create;
        // Index 2 on an empty list with create adds three empty entries, and onlyNonEmpty still
        // returns no entry for the new empty slot. Index -1 or 128 is refused without changing the
        // list, and index 3 without create finds nothing.
        int expectedNote;   // -2: no entry
        const char* listAfter;
    };

    class EnsureHeldNoteSlot : public HeldNotes,
                               public testing::WithParamInterface<SlotCase> {};
}

TEST_P (EnsureHeldNoteSlot, findsOrCreatesOnlyValidIndexes)
{
    const auto& c = GetParam();
    applyAll (c.ops);

    const auto* entry = engine().ensureHeldNoteSlot (c.index, c.onlyNonEmpty, c.create);

    EXPECT_EQ (entry == nullptr ? -2 : entry->note, c.expectedNote);
    EXPECT_EQ (describe (false), juce::String (c.listAfter));
}

INSTANTIATE_TEST_SUITE_P (Table, EnsureHeldNoteSlot, testing::Values (
    SlotCase { "", 2, false, true, -1, "-- -- --" },
    SlotCase { "", 2, true, true, -2, "-- -- --" },
    SlotCase { "+60", 0, true, false, 60, "60" },
    SlotCase { "+60", 3, false, false, -2, "60" },
    SlotCase { "+60", -1, false, true, -2, "60" },
    SlotCase { "", 128, false, true, -2, "" },
    SlotCase { "=-1,64", 0, true, false, -2, "-- 64L" },
    SlotCase { "=-1,64", 0, false, false, -1, "-- 64L" }));

namespace
{
    struct CompareCase
    {
        int priority;
        int noteA, sortKeyA, pressOrderA;
        int noteB, sortKeyB, pressOrderB;
        int expected;
    };

    class CompareHeldNotes : public HeldNotes,
                             public testing::WithParamInterface<CompareCase> {};
}

TEST_P (CompareHeldNotes, ordersByThePriorityOfTheLiveCurrentPattern)
{
    const auto& c = GetParam();
    song().globalNotePriority = c.priority;

    // Entries built by hand, so sort key and press order can differ from the note, which shows
    // which field each priority reads.
    ArpHeldNote a (settings, c.noteA);
    a.sortKey = c.sortKeyA;
    a.pressOrder = c.pressOrderA;
    ArpHeldNote b (settings, c.noteB);
    b.sortKey = c.sortKeyB;
    b.pressOrder = c.pressOrderB;

    // Swapping the arguments must negate the result, which checks the comparison is antisymmetric.
    EXPECT_EQ (engine().compareHeldNotes (a, b), c.expected);
    EXPECT_EQ (engine().compareHeldNotes (b, a), -c.expected);
}

// Priority 1 orders by sort key, 2 reverses it, 3 orders by press order (2 after 1 gives 1, equal
// press orders give 0); 0 and 4 give 0 for any pair.
INSTANTIATE_TEST_SUITE_P (Table, CompareHeldNotes, testing::Values (
    CompareCase { 1, 60, 60, 5, 64, 64, 0, -1 },
    CompareCase { 1, 60, 70, 0, 64, 64, 1, 1 },     // the sort key decides, not the note
    CompareCase { 1, 60, 64, 0, 64, 64, 1, 0 },
    CompareCase { 2, 60, 60, 0, 64, 64, 1, 1 },
    CompareCase { 3, 60, 60, 2, 64, 64, 1, 1 },
    CompareCase { 3, 64, 64, 1, 60, 60, 1, 0 },
    CompareCase { 1, -1, 0, 0, 64, 64, 1, 0 },      // empty entries compare equal to everything
    CompareCase { 2, 60, 60, 0, -1, 99, 0, 0 },
    CompareCase { 4, 60, 60, 0, 64, 64, 1, 0 },
    CompareCase { 0, 60, 60, 0, 64, 64, 1, 0 }));

//==============================================================================================
// Through the processor: whenever the note priority that applies changes, the held chord plays in
// its order from the next step on. Two patterns of four steps, "Up" (low to high) and "Down" (high
// to low), each with its own settings; row r plays held note r + 1. C E G B are held from sample 0,
// and each case changes the priority at step 8 (sample 48000) in its own way.
namespace
{
    // Declared ahead because PriorityCase's callback takes a PriorityChange& before the class is
    // defined.
    class PriorityChange;

    struct PriorityCase
    {
        const char* name;
        // Passed to addPattern; only the chained case sets it, and it switches patterns with no
        // change at step 8.
        bool downChained;
        std::function<void (PriorityChange&)> change;
        const char* expected;   // steps 0 to 11
    };

    void PrintTo (const PriorityCase& c, std::ostream* os)    { *os << c.name; }

    class PriorityChange : public ProcessorRunTest,
                           public testing::WithParamInterface<PriorityCase>
    {
    public:
        // at (8) is the start of step 8, so the action lands on the first sample of that step.
        void atStep8 (std::function<void()> action)    { atSample (at (8), std::move (action)); }
        void pressAtStep8 (int note)                    { press (note, at (8)); }
        // The host parameter is set by index; in these cases index 1 gives the high-to-low order
        // from step 8 on.
        void automatePriorityAtStep8 (int index)        { automate (at (8), *processor.notePriority, (float) index); }

        /** A change of the song as the editor makes it, under both locks. */
        template <typename Change>
        void edit (Change&& change)
        {
            // The lock is held across the whole change, so the audio run never sees it half made.
            const AppSettings::SongEdit lock (model());
            change (model());
        }

        void selectNextPatternAtStep8()    { atStep8 ([this] { edit ([] (AppSettings& m) { m.engine.selectNextPattern (false); }); }); }
        // Changes pattern 0's own priority value directly, as an undo or paste of its settings
        // would.
        void setOwnPriorityAtStep8 (int priority)    { atStep8 ([this, priority] { edit ([this, priority] (AppSettings&) { raw (pattern (0)).notePriority = priority; }); }); }
        using ProcessorRunTest::addTrigger;
        void selectProgramAtStep8()        { atStep8 ([this] { processor.setCurrentProgram (1); }); }
    };

    // Steps 0 to 7 play Up twice; from step 8 on the chord plays high to low.
    const auto upDownSwitch = "60 64 67 71 60 64 67 71 71 67 64 60";
}

TEST_P (PriorityChange, ordersTheHeldChordFromTheNextStepOn)
{
    const auto& c = GetParam();
    // Pattern 1 is added before the edit below sets both patterns' steps and priorities.
    addPattern (c.downChained);

    {
        const AppSettings::SongEdit edit (model());

        for (int p = 0; p < 2; ++p)
        {
            raw (pattern (p)).steps = 4;
            // Pattern 0 is Up with priority 1 and pattern 1 is Down with priority 2, each its own
            // value.
            raw (pattern (p)).notePriority = p == 0 ? 1 : 2;
        }
    }

    for (int p = 0; p < 2; ++p)
        for (int row = 0; row < 4; ++row)
            setRowNotes (p, row, { row + 1 });

    // All four keys go down at sample 0, so each step from 0 on has the whole chord to play.
    for (auto note : { 60, 64, 67, 71 })
        press (note, 0);

    // The case schedules its change before anything plays, so it takes effect at its sample during
    // the run.
    c.change (*this);

    // Only steps 0 to 11 are compared, the three bars around the change.
    EXPECT_EQ (notesOnSteps (playUntil (at (12)), 0, 11), c.expected);
}

INSTANTIATE_TEST_SUITE_P (Routes, PriorityChange, testing::Values (
    PriorityCase { "aChainedPattern", true, [] (PriorityChange&) {}, "60 64 67 71 71 67 64 60 60 64 67 71" },
    PriorityCase { "theHostParameter", false, [] (PriorityChange& run) { run.automatePriorityAtStep8 (1); }, upDownSwitch },
    PriorityCase { "theHostParameterWhileTheSongSharesIt", false,
                   [] (PriorityChange& run)
                   {
                       // The song's shared settings are switched on with priority 1, so the shared
                       // value applies and the automation must still switch the order to high to
                       // low.
                       run.edit ([] (AppSettings& m)
                       {
                           m.song.globalPatternSettings = true;
                           m.song.globalNotePriority = 1;
                       });
                       run.automatePriorityAtStep8 (1);
                   },
                   upDownSwitch },
    PriorityCase { "aTriggerKey", false,
                   [] (PriorityChange& run)
                   {
                       // A trigger is added for key 36, which is pressed at step 8; the expected
                       // result is the same switch to high to low.
                       run.addTrigger (36, 1);
                       run.pressAtStep8 (36);
                   },
                   upDownSwitch },
    PriorityCase { "theEditorsNextPatternButton", false, [] (PriorityChange& run) { run.selectNextPatternAtStep8(); }, upDownSwitch },
    // As an undo, a paste of pattern settings or a restored song change it.
    PriorityCase { "aChangeOfThePatternsOwnValue", false,
                   [] (PriorityChange& run) { run.setOwnPriorityAtStep8 (2); }, upDownSwitch },
    PriorityCase { "theHostsProgramChange", false, [] (PriorityChange& run) { run.selectProgramAtStep8(); }, upDownSwitch }),
    [] (const testing::TestParamInfo<PriorityCase>& testInfo) { return std::string (testInfo.param.name); });

// "Order pressed" plays the keys in the order they went down, whatever order the list was in
// before: G, E and C pressed on step 0, G let go at step 2 and B pressed at step 3, all under
// "Low to high"; the host switches to "Order pressed" at step 4. Rows 0 to 2 play held notes 1 to 3.
TEST_F (ProcessorRunTest, orderPressedAfterAnotherPriorityPlaysTheKeysInTheOrderTheyWentDown)
{
    {
        const AppSettings::SongEdit edit (model());
        // Three steps, so rows 0 to 2 cycle and step 4 plays row 1.
        raw (pattern (0)).steps = 3;
    }

    for (int row = 0; row < 3; ++row)
        setRowNotes (0, row, { row + 1 });

    // G, E and C go down 100 samples apart, which sets their press order.
    press (67, 0);
    press (64, 100);
    press (60, 200);
    // G is released 100 samples before step 2 and B pressed 100 samples before step 3.
    release (67, at (2) - 100);
    press (59, at (3) - 100);
    automate (at (4), *processor.notePriority, 2.0f);

    // At step 3 low to high plays held note 1, 59. From step 4 the press order is 64 60 59, and
    // rows 1 2 0 1 2 give 60 59 64 60 59.
    EXPECT_EQ (notesOnSteps (playUntil (at (9)), 3, 8), "59 60 59 64 60 59");
}
