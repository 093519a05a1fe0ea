/*
 * Tests a song's triggers: when a trigger counts as empty and is left out of the saved document,
 * how a key note is claimed, how a trigger names its pattern by id, how a held chord is transposed
 * and copied, and how removal at a bad position is ignored. Each TriggerTest holds a song edit for
 * its whole life, so every test body edits under the same locks. TriggerPositions applies each
 * command that changes the pattern list twice and checks after each that every trigger's kept
 * position is still on the pattern its id names.
 */
#include "SongTestFixture.h"

namespace
{
    /** Triggers of a fresh model, edited under the song lock and the engine lock as the assign
        table edits them. */
    class TriggerTest : public SongModelTest
    {
    protected:
        // Appends to the fixture's song; the returned reference is used while the edit below is
        // held.
        Trigger& addTrigger()
        {
            return appendTrigger (song);
        }

        // A member, built after the base class, so the settings it locks already exist and the
        // locks last until the fixture is destroyed.
        const AppSettings::SongEdit edit { *settings };
    };

    // One row of the emptiness table: a key of -1 and held notes that are none or all -1 count as
    // nothing, while a key of 0 counts as a key.
    struct EmptyCase
    {
        int note;
        juce::Array<int> heldNotes;
        bool withPattern;
        bool empty;
    };

    class TriggerEmpty : public TriggerTest, public testing::WithParamInterface<EmptyCase> {};
}

TEST_P (TriggerEmpty, aTriggerIsEmptyWithoutKeyPatternAndHeldNote)
{
    const auto& c = GetParam();
    auto& trigger = addTrigger();
    raw (trigger).note = c.note;
    trigger.setHeldNotes (c.heldNotes);

    if (c.withPattern)
        trigger.setPatternByIndex (0);

    EXPECT_EQ (trigger.isEmpty(), c.empty);
    // createXml gives null exactly when the trigger is empty, so an empty trigger is never written
    // into the document.
    EXPECT_EQ (trigger.createXml() == nullptr, c.empty);
}

INSTANTIATE_TEST_SUITE_P (Table, TriggerEmpty, testing::Values (
    EmptyCase { -1, {}, false, true },
    EmptyCase { -1, { -1, -1 }, false, true },
    EmptyCase { -1, { 60 }, false, false },
    EmptyCase { -1, {}, true, false },
    EmptyCase { 0, {}, false, false }));

TEST_F (TriggerTest, aKeyIsTakenOnlyOnceAndOnlyWithinTheNoteRange)
{
    // The fresh song already has one trigger at position 0; the added one becomes position 1.
    auto& first = *song.getTrigger (0);
    auto& second = addTrigger();
    ASSERT_TRUE (first.setNote (60));

    struct Case { int note; bool stored; int after; };
    // Traced in order: 60 is already the first trigger's key, and 128 and -2 are out of range, so
    // all three are refused and the key stays -1; 61 is stored, then refused when set again; -1
    // clears the key; 0, the lowest note, is stored.
    const Case cases[] = { { 60, false, -1 }, { 128, false, -1 }, { -2, false, -1 },
                           { 61, true, 61 }, { 61, false, 61 }, { -1, true, -1 }, { 0, true, 0 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (second.setNote (c.note), c.stored) << c.note;
        EXPECT_EQ (second.getNote(), c.after) << c.note;
    }

    EXPECT_EQ (song.findTriggerByNote (60), &first);
    EXPECT_EQ (song.findTriggerByNote (0), &second);
    EXPECT_EQ (song.findTriggerByNote (5), nullptr);
    EXPECT_EQ (second.getIndex(), 1);
}

TEST_F (TriggerTest, aTriggerSelectsItsPatternById)
{
    makePatterns ({ false, false, false });
    auto& trigger = addTrigger();

    // A new trigger names no pattern and reports position -1.
    EXPECT_EQ (trigger.getPatternIndex(), -1);
    EXPECT_FALSE (trigger.hasPattern());

    EXPECT_TRUE (trigger.setPatternByIndex (2));
    EXPECT_EQ (trigger.getPatternId(), pattern (2).getId());
    EXPECT_EQ (trigger.getPatternIndex(), 2);

    // Positions outside the three patterns are refused and leave position 2 in place.
    EXPECT_FALSE (trigger.setPatternByIndex (3));
    EXPECT_FALSE (trigger.setPatternByIndex (-1));
    EXPECT_EQ (trigger.getPatternIndex(), 2);

    removePattern (2);
    EXPECT_FALSE (trigger.hasPattern());
    EXPECT_EQ (trigger.getPatternIndex(), -1);

    // An id that names no pattern still counts as having a pattern, and its position falls back to
    // 0.
    raw (trigger).patternId = "names no pattern";
    EXPECT_EQ (trigger.getPatternIndex(), 0);

    trigger.clearPattern();
    EXPECT_FALSE (trigger.hasPattern());
}

namespace
{
    struct TransposeCase
    {
        juce::Array<int> chord;
        int delta;
        bool possible;
        juce::Array<int> after;
    };

    class TriggerTranspose : public TriggerTest, public testing::WithParamInterface<TransposeCase> {};
}

TEST_P (TriggerTranspose, aChordMovesWholeOrNotAtAll)
{
    const auto& c = GetParam();
    auto& trigger = addTrigger();
    trigger.setHeldNotes (c.chord);

    EXPECT_EQ (trigger.canTransposeHeldNotes (c.delta), c.possible);
    // Called even when impossible, so the table's after column also proves a refused move changes
    // nothing.
    trigger.transposeHeldNotes (c.delta);
    EXPECT_EQ (trigger.getHeldNotes(), c.after);
}

// Moving 127 up by 1 would leave the range, so no note moves; -1 entries stay -1 and are not
// counted, so a chord of only -1, like an empty one, cannot move.
INSTANTIATE_TEST_SUITE_P (Table, TriggerTranspose, testing::Values (
    TransposeCase { { 60, 64, 127 }, 1, false, { 60, 64, 127 } },
    TransposeCase { { 60, 64, 127 }, -12, true, { 48, 52, 115 } },
    TransposeCase { { 0, 12 }, -1, false, { 0, 12 } },
    TransposeCase { {}, 1, false, {} },
    TransposeCase { { -1, 60 }, 12, true, { -1, 72 } },
    TransposeCase { { -1 }, 1, false, { -1 } }));

TEST_F (TriggerTest, heldNotesAreCopiedInAndOut)
{
    auto& trigger = addTrigger();
    juce::Array<int> chord { 50, 62 };
    trigger.setHeldNotes (chord);
    // Neither the later change to the caller's array nor the cleared copy below reaches the
    // trigger.
    chord.add (70);

    auto copy = trigger.getHeldNotes();
    copy.clear();

    EXPECT_EQ (trigger.getHeldNotes(), juce::Array<int> ({ 50, 62 }));
    EXPECT_TRUE (trigger.hasHeldNotes());

    trigger.clearHeldNotes();
    EXPECT_FALSE (trigger.hasHeldNotes());
}

TEST_F (TriggerTest, removingATriggerOutsideTheListChangesNothing)
{
    addTrigger().setNote (5);

    // With two triggers, 2 and -1 lie outside the list and are ignored; removing 0 then leaves the
    // trigger with key 5 at the front.
    song.removeTriggerAt (2);
    song.removeTriggerAt (-1);
    EXPECT_EQ (song.getNumTriggers(), 2);

    song.removeTriggerAt (0);
    ASSERT_EQ (song.getNumTriggers(), 1);
    EXPECT_EQ (song.getTrigger (0)->getNote(), 5);
}

//==============================================================================
// The audio thread finds a trigger's pattern at the position the song keeps for it, without a
// search of the pattern list: every command that changes the list keeps that position on the
// pattern the trigger's id names.
namespace
{
    struct ListChange
    {
        const char* name;
        std::function<void (AppSettings&)> change;
    };

    void PrintTo (const ListChange& c, std::ostream* os)    { *os << c.name; }

    class TriggerPositions : public SongModelTest, public testing::WithParamInterface<ListChange>
    {
    protected:
        /** Five patterns, the middle one current; a trigger for each, one naming no pattern and
            one whose id differs from its pattern's in case only. */
        TriggerPositions()
        {
            makePatterns ({ false, true, false, false, true });
            // The middle pattern, position 2, becomes the current one that most commands act on.
            select (2);

            const AppSettings::SongEdit edit (*settings);
            // The fresh song's trigger is removed, so the list holds exactly one trigger per
            // pattern plus the one added after the loop.
            removeAllTriggers (song);

            for (int i = 0; i < song.getNumPatterns(); ++i)
            {
                auto& trigger = appendTrigger (song);
                trigger.setNote (60 + i);
                trigger.setPatternByIndex (i);
            }

            raw (appendTrigger (song)).patternId = "names no pattern";
        }

        void expectEveryPositionOnItsPattern()
        {
            const AppSettings::SongLock lock (*settings);

            for (const auto* trigger : song.getTriggers())
            {
                const auto found = song.indexOfPatternWithId (trigger->getPatternId());
                // A trigger with no pattern must report -1; one whose id is found nowhere gives -1
                // from the search, which is raised to 0.
                const auto expected = trigger->hasPattern() ? juce::jmax (0, found) : -1;
                EXPECT_EQ (trigger->getPatternIndex(), expected) << trigger->getNote();
            }
        }
    };
}

TEST_P (TriggerPositions, followEveryChangeOfThePatternList)
{
    GetParam().change (*settings);
    expectEveryPositionOnItsPattern();

    // And once more, from wherever the first change left the current pattern.
    GetParam().change (*settings);
    expectEveryPositionOnItsPattern();
}

INSTANTIATE_TEST_SUITE_P (Commands, TriggerPositions, testing::Values (
    ListChange { "addAfterTheCurrent", [] (AppSettings& s) { s.addNewPattern (true); } },
    ListChange { "addAtTheEnd", [] (AppSettings& s) { s.addNewPattern (false); } },
    ListChange { "duplicate", [] (AppSettings& s) { s.duplicateCurrentPattern (false); } },
    ListChange { "duplicateAndChain", [] (AppSettings& s) { s.duplicateCurrentPattern (true); } },
    ListChange { "deleteTheCurrent", [] (AppSettings& s) { s.deleteCurrentPattern(); } },
    ListChange { "deleteTheFirst", [] (AppSettings& s) { const AppSettings::SongLock lock (s); s.deletePattern (s.song.getPattern (0)->getId()); } },
    ListChange { "deleteTheLast", [] (AppSettings& s) { const AppSettings::SongLock lock (s); s.deletePattern (s.song.getPatterns().getLast()->getId()); } },
    ListChange { "moveUp", [] (AppSettings& s) { const AppSettings::SongEdit edit (s); s.engine.moveCurrentPatternUp(); } },
    ListChange { "moveDown", [] (AppSettings& s) { const AppSettings::SongEdit edit (s); s.engine.moveCurrentPatternDown(); } },
    ListChange { "paste", [] (AppSettings& s) { s.copyCurrentPattern(); s.pastePattern(); } },
    ListChange { "clear", [] (AppSettings& s) { s.clearCurrentPattern(); } },
    ListChange { "restoreTheDocument", [] (AppSettings& s)
                 {
                     juce::String document;

                     {
                         const AppSettings::SongLock lock (s);
                         // The document is built under the song lock, which is released when this
                         // scope ends, before it is read back.
                         document = s.song.createXml()->toString();
                     }

                     // Reading back rebuilds the song from its own document, so every trigger's
                     // position must come out on its pattern again.
                     s.song.readFromXml (juce::parseXML (document).get());
                 } }),
    [] (const testing::TestParamInfo<ListChange>& testCase) { return std::string (testCase.param.name); });
