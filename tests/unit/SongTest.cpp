/*
 * Unit tests for the song model: pattern chains built from each pattern's chained-after-previous
 * flag, finding, replacing and removing patterns, the settings-level commands (copy, paste, clear,
 * duplicate, add, delete, reset), display names, tail lengths, shared pattern settings and the
 * undo history. They also include a two-thread run where an audio thread walks the song while the
 * message thread replaces it. Every test builds on the SongModelTest fixture: makePatterns lays
 * out patterns named A, B, C… from a list of chain flags, and reads and writes go through
 * underLock or a SongLock or SongEdit held to the end of the test. Table-driven tests pair a case
 * struct with WithParamInterface and INSTANTIATE_TEST_SUITE_P.
 */
#include "SongTestFixture.h"
#include "ThreadWaits.h"
#include <functional>
#include <thread>

namespace
{
    // One row of the chain table: the index queried, the expected chain start, end, next and
    // previous indices, the summed steps and the pattern names from the index on.
    struct ChainCase
    {
        // steps is the sum of the steps from index to the chain end; for index 0 that is 4 + 2 + 3
        // = 9, and for index 1 it is 2 + 3 = 5.
        int index, start, end, next, previous, steps;
        // Comma-joined names that getChainPatterns returns with the queried pattern included;
        // empty when the index is outside the list.
        const char* patternsFromIndex;
    };

    class SongChains : public SongModelTest, public testing::WithParamInterface<ChainCase> {};
}

// A, B^, C^, D, E^, F: two chains of several patterns and one pattern on its own.
TEST_P (SongChains, queriesFollowTheChainFlags)
{
    // The flags chain B and C after A and E after D, which gives the chains A-B-C, D-E and F
    // alone.
    makePatterns ({ false, true, true, false, true, false });
    // Each pattern gets a different step count, so every sum that getChainSteps returns in the
    // table tells which patterns it added.
    const int steps[] = { 4, 2, 3, 5, 1, 16 };

    underLock ([&]
    {
        for (int i = 0; i < 6; ++i)
            raw (pattern (i)).steps = steps[i];
    });

    const auto& c = GetParam();
    // The lock stays held for every query below, so each one sees the same song.
    const AppSettings::SongLock lock (*settings);
    EXPECT_EQ (song.getChainStart (c.index), c.start);
    EXPECT_EQ (song.getChainEnd (c.index), c.end);
    // At the chain end, next wraps to the chain start (index 2 gives 0), and at the start,
    // previous wraps to the end (index 0 gives 2); a lone pattern such as F is its own next and
    // previous.
    EXPECT_EQ (song.getNextPatternInChain (c.index), c.next);
    EXPECT_EQ (song.getPreviousPatternInChain (c.index), c.previous);
    EXPECT_EQ (song.getChainSteps (c.index), c.steps);

    juce::StringArray withStart, withoutStart;

    // With true the queried pattern heads the list; with false it is left out.
    for (auto* p : song.getChainPatterns (c.index, true))
        withStart.add (p->getName());

    for (auto* p : song.getChainPatterns (c.index, false))
        withoutStart.add (p->getName());

    EXPECT_EQ (withStart.joinIntoString (","), juce::String (c.patternsFromIndex));
    // Dropping the first name must give the list built without the start; removeRange on an empty
    // array changes nothing, so the out-of-range rows compare two empty lists.
    withStart.removeRange (0, 1);
    EXPECT_EQ (withoutStart, withStart);
}

// The last two rows lie outside the six patterns: -1 comes back as -1, 6 comes back as 6, and both
// give 0 steps and no patterns.
INSTANTIATE_TEST_SUITE_P (Table, SongChains, testing::Values (
    ChainCase { 0, 0, 2, 1, 2, 9, "A,B,C" },
    ChainCase { 1, 0, 2, 2, 0, 5, "B,C" },
    ChainCase { 2, 0, 2, 0, 1, 3, "C" },
    ChainCase { 3, 3, 4, 4, 4, 6, "D,E" },
    ChainCase { 4, 3, 4, 3, 3, 1, "E" },
    ChainCase { 5, 5, 5, 5, 5, 16, "F" },
    ChainCase { -1, -1, -1, -1, -1, 0, "" },
    ChainCase { 6, 6, 6, 6, 6, 0, "" }));

TEST_F (SongModelTest, aRunOfChainedPatternsReachingTheFrontStartsAtTheIndexItself)
{
    makePatterns ({ false, true });
    // raw is needed here because setChainAfterPrevious refuses the flag on the first pattern, as a
    // later test shows.
    underLock ([this] { raw (pattern (0)).chainAfterPreviousPattern = true; });

    // With every pattern back to the front flagged, the walk finds no unchained start, and the
    // index itself is returned; once unchainFirstPattern clears pattern 0's flag, the start is 0.
    EXPECT_EQ (underLock ([this] { return song.getChainStart (1); }), 1);
    underLock ([this] { song.unchainFirstPattern(); });
    EXPECT_EQ (underLock ([this] { return song.getChainStart (1); }), 0);
}

//==============================================================================
namespace
{
    // One removal: the chain flags to build, the index removed, the names left and the chain flags
    // left as a string of 0s and 1s.
    struct RemoveCase
    {
        std::vector<bool> chained;
        int removed;
        const char* names;
        const char* chainedAfter;   // one 0 or 1 per remaining pattern
    };

    class SongRemovePattern : public SongModelTest, public testing::WithParamInterface<RemoveCase> {};
}

TEST_P (SongRemovePattern, keepsChainsAndTriggersConsistent)
{
    const auto& c = GetParam();
    makePatterns (c.chained);

    // One trigger per pattern, the last one naming its pattern in upper case.
    underLock ([this]
    {
        // A fresh model holds one empty trigger, so the triggers are cleared first and then
        // trigger i matches pattern i.
        while (song.getNumTriggers() > 0)
            song.removeTriggerAt (0);

        for (int i = 0; i < song.getNumPatterns(); ++i)
        {
            song.appendTrigger (std::make_unique<Trigger> (song));
            // Note 60 + i encodes the pattern's letter, so the check below can recover which
            // pattern each trigger should still name.
            song.getTrigger (i)->setNote (60 + i);
            song.getTrigger (i)->setPatternByIndex (i);
        }

        // The upper-cased id tests that the trigger still finds its pattern after the shift, since
        // pattern ids are matched without regard to case.
        raw (*song.getTriggers().getLast()).patternId = song.getPatterns().getLast()->getId().toUpperCase();
    });
    // The name is read before the removal, because afterwards the index names a different pattern.
    const auto removedName = underLock ([&] { return pattern (c.removed).getName(); });

    auto removed = removePattern (c.removed);
    ASSERT_NE (removed, nullptr);
    EXPECT_EQ (removed->getName(), removedName);

    EXPECT_EQ (patternNames().joinIntoString (","), juce::String (c.names));
    const AppSettings::SongLock lock (*settings);
    juce::String flags;

    for (auto* p : song.getPatterns())
        flags << (p->isChainedAfterPrevious() ? "1" : "0");

    EXPECT_EQ (flags, juce::String (c.chainedAfter));

    for (auto* trigger : song.getTriggers())
    {
        // Note 60 maps back to "A", so note 62 gives "C".
        const auto wanted = juce::String::charToString ((juce::juce_wchar) ('A' + trigger->getNote() - 60));

        if (wanted == removedName)
        {
            // The trigger of the removed pattern must end up with no pattern, while every other
            // trigger follows its pattern to the new index.
            EXPECT_FALSE (trigger->hasPattern()) << wanted;
        }
        else
        {
            EXPECT_EQ (song.getPattern (trigger->getPatternIndex())->getName(), wanted);
        }
    }
}

// Removing A makes B first, so its flag is cleared ("010"); removing B from A, B, C^ leaves C
// chained, now after A ("01").
INSTANTIATE_TEST_SUITE_P (Table, SongRemovePattern, testing::Values (
    RemoveCase { { false, true, true, false }, 0, "B,C,D", "010" },
    RemoveCase { { false, true, true, false }, 2, "A,B,D", "010" },
    RemoveCase { { false, true, true, false }, 3, "A,B,C", "011" },
    RemoveCase { { false, false, true }, 1, "A,C", "01" }));

TEST_F (SongModelTest, removingAnIndexOutsideTheListChangesNothing)
{
    makePatterns ({ false, false });

    // Both indices lie outside the two patterns, so each call returns null and the count stays 2.
    EXPECT_EQ (removePattern (2), nullptr);
    EXPECT_EQ (removePattern (-1), nullptr);
    EXPECT_EQ (underLock ([this] { return song.getNumPatterns(); }), 2);
}

//==============================================================================
TEST_F (SongModelTest, patternsAreFoundByIdIgnoringCaseAndTheFirstStandsInForAnUnknownId)
{
    makePatterns ({ false, false, false });
    const AppSettings::SongLock lock (*settings);

    EXPECT_EQ (song.findPatternById (pattern (1).getId().toUpperCase()), &pattern (1));
    // An unknown id falls back to the first pattern, and so do getPattern's out-of-range indices 7
    // and -1, while indexOfPatternWithId reports -1.
    EXPECT_EQ (song.findPatternById ("no such id"), &pattern (0));
    EXPECT_EQ (song.indexOfPatternWithId (pattern (2).getId().toUpperCase()), 2);
    EXPECT_EQ (song.indexOfPatternWithId ("no such id"), -1);
    EXPECT_EQ (song.getPattern (7), &pattern (0));
    EXPECT_EQ (song.getPattern (-1), &pattern (0));

    struct Case { juce::String id; int previous, next; };
    // An empty id gives -1 both ways; an unknown id gives the same neighbours as pattern 0, -1 and
    // 1.
    const Case cases[] = { { {}, -1, -1 },
                           { pattern (0).getId(), -1, 1 },
                           { pattern (1).getId(), 0, 2 },
                           { pattern (2).getId(), 1, -1 },
                           { "no such id", -1, 1 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (song.getPreviousPatternIndex (c.id), c.previous) << c.id;
        EXPECT_EQ (song.getNextPatternIndex (c.id), c.next) << c.id;
    }

    // Ids that differ only in case: the exact one wins over an earlier one.
    underLock ([this] { raw (pattern (0)).id = "ABC"; raw (pattern (1)).id = "abc"; });
    // When two ids differ only in case, an exact match is chosen ("abc" gives 1); with no exact
    // match the first match ignoring case wins ("aBc" gives 0).
    EXPECT_EQ (song.indexOfPatternWithId ("abc"), 1);
    EXPECT_EQ (song.indexOfPatternWithId ("ABC"), 0);
    EXPECT_EQ (song.indexOfPatternWithId ("aBc"), 0);
}

TEST_F (SongModelTest, setPatternReplacesInsideTheListAndAppendsBeyondIt)
{
    makePatterns ({ false, false });
    auto replacement = std::make_unique<Pattern> (song);
    auto* placed = replacement.get();

    // Inside the list, setPattern hands back the pattern it displaced, and the new object takes
    // its place at index 1.
    auto old = underLock ([&] { return song.setPattern (1, std::move (replacement)); });
    ASSERT_NE (old, nullptr);
    EXPECT_EQ (old->getName(), "B");
    EXPECT_EQ (&pattern (1), placed);

    EXPECT_EQ (underLock ([&] { return song.setPattern (1, std::unique_ptr<Pattern> (placed)); }), nullptr);   // the same object stays
    // Index 5 lies beyond the two patterns, so the pattern is appended as the third one and
    // nothing is handed back.
    EXPECT_EQ (underLock ([this] { return song.setPattern (5, std::make_unique<Pattern> (song)); }), nullptr);
    EXPECT_EQ (underLock ([this] { return song.getNumPatterns(); }), 3);
}

//==============================================================================
TEST_F (SongModelTest, aFreshModelHasOneEmptyPatternOneEmptyTriggerAndSharedSettings)
{
    const AppSettings::SongLock lock (*settings);
    ASSERT_EQ (song.getNumPatterns(), 1);
    EXPECT_EQ (pattern (0).getName(), "New Pattern");
    EXPECT_EQ (pattern (0).getSteps(), 16);
    EXPECT_EQ (pattern (0).getNumRows(), 16);
    EXPECT_EQ (pattern (0).getId().length(), 36);
    ASSERT_EQ (song.getNumTriggers(), 1);
    // The single trigger starts empty, and shared pattern settings are on by default.
    EXPECT_TRUE (song.getTrigger (0)->isEmpty());
    EXPECT_TRUE (song.globalPatternSettings);
    EXPECT_EQ (song.id.length(), 36);
    EXPECT_EQ (currentIndex(), 0);
}

TEST_F (SongModelTest, copySwitchAndPasteReplacesTheCurrentPatternButKeepsItsIdAndTriggers)
{
    makePatterns ({ false, true });
    const auto targetId = underLock ([this] { return pattern (1).getId(); });
    // A reference to the appended trigger is returned out of the lock, so the trigger's pattern
    // index can be checked after the paste.
    auto& trigger = underLock ([this] () -> Trigger&
    {
        song.appendTrigger (std::make_unique<Trigger> (song));
        return *song.getTriggers().getLast();
    });

    underLock ([&]
    {
        // A is given a step count and a note that differ from the defaults, so the paste can be
        // seen to carry them over.
        pattern (0).setSteps (5);
        raw (pattern (0).getRow (3)->getCell (0)).note = 2;
        trigger.setPatternByIndex (1);
    });

    settings->copyCurrentPattern();
    select (1);
    const auto callsBefore = patternChangedCalls;
    // The paste targets pattern 1 because select made it current; the copy was taken while pattern
    // 0 was current.
    settings->pastePattern();

    EXPECT_EQ (patternChangedCalls, callsBefore + 1);
    const AppSettings::SongLock lock (*settings);
    ASSERT_EQ (song.getNumPatterns(), 2);
    EXPECT_EQ (pattern (1).getName(), "A");
    EXPECT_EQ (pattern (1).getId(), targetId);
    // B was chained after A, but the pasted content arrives unchained while B's id stays as it
    // was.
    EXPECT_FALSE (pattern (1).isChainedAfterPrevious());
    EXPECT_EQ (pattern (1).getSteps(), 5);
    EXPECT_EQ (pattern (1).getRow (3)->getCell (0).getNoteIndex(), 2);
    // The pasted cells point back at the rows of the pattern in the list, not at the clipboard's
    // rows.
    EXPECT_EQ (pattern (1).getRow (3)->getCell (0).row, pattern (1).getRow (3));
    EXPECT_EQ (trigger.getPatternIndex(), 1);
    EXPECT_EQ (currentIndex(), 1);
    // The clipboard keeps A's id, which differs from the id the target kept.
    EXPECT_NE (settings->patternClipboard->getId(), targetId);
}

TEST_F (SongModelTest, pasteWithoutClipboardDoesNothing)
{
    const auto before = underLock ([this] { return pattern (0).getId(); });
    settings->pastePattern();

    EXPECT_EQ (underLock ([this] { return pattern (0).getId(); }), before);
    // With no clipboard the paste neither changes the pattern nor reports a pattern change.
    EXPECT_EQ (patternChangedCalls, 0);
}

TEST_F (SongModelTest, clearingAChainedPatternKeepsItsIdChainAndLaneAndPushesTheParameters)
{
    makePatterns ({ false, true });
    select (1);
    auto& before = pattern (1);
    const auto id = underLock ([&]
    {
        // A non-default lastCC, step count and velocity are set, so the clear can be seen to keep
        // the lane and reset the rest.
        raw (before).lastCC = 7;
        raw (before).steps = 3;
        before.getRow (0)->setVelocity (20);
        return before.getId();
    });
    const auto callsBefore = patternChangedCalls;

    settings->clearCurrentPattern();

    EXPECT_EQ (patternChangedCalls, callsBefore + 1);
    const AppSettings::SongLock lock (*settings);
    const auto& cleared = pattern (1);
    EXPECT_EQ (cleared.getId(), id);
    EXPECT_TRUE (cleared.isChainedAfterPrevious());
    EXPECT_EQ (cleared.getLastCc(), 7);
    EXPECT_EQ (cleared.getName(), "New Pattern");
    EXPECT_EQ (cleared.getSteps(), 16);
    // The clear resets the name, the steps to 16 and the velocity to 100, and it keeps the id, the
    // chain flag and lastCC.
    EXPECT_EQ (cleared.getRow (0)->getVelocity(), 100);
}

TEST_F (SongModelTest, duplicateInsertsACopyWithANewIdAfterTheCurrentPatternAndSelectsIt)
{
    // The test runs once unchained and once chained; makePatterns lays out a new pair of patterns
    // for each pass.
    for (const bool chain : { false, true })
    {
        makePatterns ({ false, false });

        underLock ([this]
        {
            pattern (0).setSteps (5);
            pattern (0).getRow (2)->setCcValue (7, 64);
        });

        settings->duplicateCurrentPattern (chain);

        // The copy lands right after the current pattern A, before B, and becomes current.
        EXPECT_EQ (patternNames().joinIntoString (","), "A,A,B");
        EXPECT_EQ (currentIndex(), 1);
        const AppSettings::SongLock lock (*settings);
        EXPECT_NE (pattern (1).getId(), pattern (0).getId());
        EXPECT_EQ (pattern (1).isChainedAfterPrevious(), chain);
        // The chained copy gets the "^" mark after its number.
        EXPECT_EQ (pattern (1).getDisplayName(), chain ? "1^: A" : "1: A");
        EXPECT_EQ (pattern (1).getSteps(), 5);
        EXPECT_EQ (pattern (1).getRow (2)->getCcValue (7), 64);
        ASSERT_NE (settings->patternClipboard, nullptr);
        // The clipboard holds the original A after the duplicate, since its id is pattern 0's.
        EXPECT_EQ (settings->patternClipboard->getId(), pattern (0).getId());
    }
}

namespace
{
    // One addition: how many patterns exist, which one is current, whether the new one goes right
    // after it and where it should land.
    struct AddCase
    {
        int patterns, current;
        bool afterCurrent;
        int expectedIndex;
    };

    class SongAddPattern : public SongModelTest, public testing::WithParamInterface<AddCase> {};
}

TEST_P (SongAddPattern, insertsAnEmptyPatternAndSelectsIt)
{
    const auto& c = GetParam();
    makePatterns (std::vector<bool> ((size_t) c.patterns, false));
    select (c.current);

    settings->addNewPattern (c.afterCurrent);

    const AppSettings::SongLock lock (*settings);
    ASSERT_EQ (song.getNumPatterns(), c.patterns + 1);
    // The new pattern lands at current + 1 when afterCurrent is set and at the end otherwise; with
    // 3 patterns and current 0 that is 1 or 3.
    EXPECT_EQ (currentIndex(), c.expectedIndex);
    EXPECT_EQ (current().getName(), "New Pattern");
    EXPECT_EQ (current().getNumRows(), 16);
}

INSTANTIATE_TEST_SUITE_P (Table, SongAddPattern, testing::Values (
    AddCase { 3, 0, true, 1 },
    AddCase { 3, 2, true, 3 },
    AddCase { 3, 0, false, 3 },
    AddCase { 1, 0, true, 1 }));

namespace
{
    // One deletion: how many patterns exist, which one is current, the names left and the index
    // expected to be current afterwards.
    struct DeleteCase
    {
        int patterns, current;
        const char* namesAfter;
        int currentAfter;
    };

    class SongDeletePattern : public SongModelTest, public testing::WithParamInterface<DeleteCase> {};
}

TEST_P (SongDeletePattern, removesTheCurrentPatternAndSelectsTheOneBefore)
{
    const auto& c = GetParam();
    makePatterns (std::vector<bool> ((size_t) c.patterns, false));
    select (c.current);
    const auto callsBefore = patternChangedCalls;

    // hasMoreThanOnePattern is false for a single pattern, and that is the row where the delete
    // must leave "A" in place.
    EXPECT_EQ (underLock ([this] { return settings->hasMoreThanOnePattern(); }), c.patterns > 1);
    settings->deleteCurrentPattern();

    EXPECT_EQ (patternNames().joinIntoString (","), juce::String (c.namesAfter));
    EXPECT_EQ (currentIndex(), c.currentAfter);
    // Also when the index stays 0, a new pattern is current and the parameters follow it.
    EXPECT_EQ (patternChangedCalls, callsBefore + (c.patterns > 1 ? 1 : 0));
}

// Deleting index 2 selects 1, deleting index 1 selects 0, and deleting index 0 keeps 0, which now
// names B.
INSTANTIATE_TEST_SUITE_P (Table, SongDeletePattern, testing::Values (
    DeleteCase { 3, 2, "A,B", 1 },
    DeleteCase { 3, 1, "A,C", 0 },
    DeleteCase { 3, 0, "B,C", 0 },
    DeleteCase { 1, 0, "A", 0 }));

TEST_F (SongModelTest, resetSongLeavesOneNewPatternAndOneEmptyTriggerWithANewId)
{
    makePatterns ({ false, true, false });
    select (2);
    underLock ([this] { song.getTrigger (0)->setNote (60); });
    const auto oldId = song.id;
    // The flag is cleared first, so isRaised at the end proves that resetSong raised it.
    settings->uiSync.clear (UiSync::patternListChanged);

    settings->resetSong();

    const AppSettings::SongLock lock (*settings);
    ASSERT_EQ (song.getNumPatterns(), 1);
    EXPECT_EQ (pattern (0).getName(), "New Pattern");
    ASSERT_EQ (song.getNumTriggers(), 1);
    EXPECT_TRUE (song.getTrigger (0)->isEmpty());
    // The reset gives the song a new id and makes index 0 current, even though index 2 was
    // selected before.
    EXPECT_NE (song.id, oldId);
    EXPECT_EQ (currentIndex(), 0);
    EXPECT_TRUE (settings->uiSync.isRaised (UiSync::patternListChanged));
}

//==============================================================================
TEST_F (SongModelTest, displayNamesShowTheNumberTheChainMarkAndTheName)
{
    makePatterns ({ false, true, false });
    const AppSettings::SongLock lock (*settings);

    struct Case { bool fromZero; int index; const char* text; };
    // The number counts from 0 or from 1 depending on gridNumbersFromZero, and a chained pattern
    // gets "^" after its number.
    const Case cases[] = { { true, 0, "0: A" }, { true, 1, "1^: B" }, { true, 2, "2: C" },
                           { false, 0, "1: A" }, { false, 1, "2^: B" }, { false, 2, "3: C" } };

    for (const auto& c : cases)
    {
        settings->gridNumbersFromZero = c.fromZero;
        EXPECT_EQ (pattern (c.index).getDisplayName(), juce::String (c.text));
    }
}

TEST_F (SongModelTest, lengthWithTailsCountsNotesRingingPastTheLastStep)
{
    struct Case { int row, gate, gateAdjust, length; };
    // Each case sets one row's gate and the global gate adjust; the last row with gate 100 gives
    // 17 while gate 99 gives 16, and row 13 with gate 1600 gives 30.
    const Case cases[] = { { 15, 100, 0, 17 }, { 15, 99, 0, 16 }, { 14, 250, 0, 17 },
                           { 15, 100, 50, 16 }, { 15, 60, -100, 17 }, { 13, 1600, 0, 30 } };

    for (const auto& c : cases)
    {
        const AppSettings::SongEdit edit (*settings);
        // Each pass resets pattern 0 under its own edit lock, so a gate from one case does not
        // carry into the next.
        song.getPattern (0)->reset (true);
        song.globalGateAdjust = c.gateAdjust;
        auto& p = current();
        raw (*p.getRow (c.row)).gate = c.gate;

        // Every other row gets gate 50, which keeps it inside its step, so only the row under test
        // can reach past step 16.
        for (int i = 0; i < 16; ++i)
            if (i != c.row)
                raw (*p.getRow (i)).gate = 50;

        EXPECT_EQ (p.getLengthWithTails(), c.length) << c.row << " " << c.gate;
        // The tail is the length beyond the 16 steps, so 17 gives a tail of 1 and 16 gives none.
        EXPECT_EQ (p.getTailLength(), c.length - 16);
    }
}

TEST_F (SongModelTest, lengthWithTailsLooksOnlyAtThePlayedSteps)
{
    const AppSettings::SongEdit edit (*settings);
    auto& p = current();

    for (auto* row : p.getRows())
        raw (*row).gate = 50;

    raw (*p.getRow (15)).gate = 1600;
    raw (p).steps = 4;
    // With 4 steps, row 15's long gate is not played, so it adds no tail.
    EXPECT_EQ (p.getLengthWithTails(), 4);

    raw (p).steps = 40;   // a setter caller out of range must not read past the rows
    EXPECT_EQ (p.getLengthWithTails(), 40);
}

TEST_F (SongModelTest, sharedSettingsAreTakenFromAndHandedToThePatterns)
{
    makePatterns ({ false, false });
    // Sharing is turned off first, so the sync to true below is a real switch.
    song.globalPatternSettings = false;
    underLock ([this]
    {
        // raw gives write access to pattern 0's own settings; the writes go through it even though
        // the handle is const.
        const auto own = raw (pattern (0));
        own.notePriority = 3;
        own.moveLeftWhenNoteReleased = false;
        own.noteNotFound = 4;
        own.gateAdjust = 20;
        own.shuffle = 30;
    });
    song.globalMoveLeft = false;

    // Turning sharing on takes pattern 0's own settings as the global values and reports one
    // pattern change.
    underLock ([this] { song.syncGlobalPatternSettings (true); });

    EXPECT_TRUE (song.globalPatternSettings);
    EXPECT_EQ (song.globalNotePriority, 3);
    EXPECT_TRUE (song.globalMoveLeft);
    EXPECT_EQ (song.globalNoteNotFound, 4);
    EXPECT_EQ (song.globalGateAdjust, 20);
    EXPECT_EQ (song.globalShuffle, 30);
    // Pattern 1 never had shuffle 30 set; it reads the shared value.
    EXPECT_EQ (underLock ([this] { return pattern (1).getShuffle(); }), 30);
    EXPECT_EQ (patternChangedCalls, 1);

    song.globalNotePriority = 2;
    // Turning sharing off writes the global values into every pattern's own settings, so the
    // notePriority of 2 set just before reaches both patterns.
    underLock ([this] { song.syncGlobalPatternSettings (false); });

    EXPECT_FALSE (song.globalPatternSettings);
    EXPECT_EQ (patternChangedCalls, 2);
    const AppSettings::SongLock lock (*settings);

    for (auto* p : song.getPatterns())
    {
        const auto own = ownSettingsOf (*p);
        EXPECT_EQ (own.notePriority, 2);
        EXPECT_EQ (own.noteNotFound, 4);
        EXPECT_EQ (own.gateAdjust, 20);
        EXPECT_EQ (own.shuffle, 30);
    }
}

TEST_F (SongModelTest, patternSettersWriteTheSharedValueWhileShared)
{
    const AppSettings::SongEdit lock (*settings);
    auto& p = current();
    settings->uiSync.clear (UiSync::gridChanged);
    settings->uiSync.clear (UiSync::offsetColumnChanged);

    p.setMoveLeftWhenNoteReleased (false);
    // While settings are shared, setNotePriority writes the global value and leaves the pattern's
    // own value as it was.
    p.setNotePriority (3);
    EXPECT_TRUE (ownSettingsOf (p).moveLeftWhenNoteReleased);
    EXPECT_TRUE (song.globalMoveLeft);
    EXPECT_EQ (song.globalNotePriority, 3);

    p.setShuffle (40);
    EXPECT_EQ (song.globalShuffle, 40);
    // A shuffle change raises offsetColumnChanged.
    EXPECT_TRUE (settings->uiSync.isRaised (UiSync::offsetColumnChanged));

    // Setting the step count it already has raises no gridChanged; only the change to 8 raises it.
    p.setSteps (16);
    EXPECT_FALSE (settings->uiSync.isRaised (UiSync::gridChanged));
    p.setSteps (8);
    EXPECT_TRUE (settings->uiSync.isRaised (UiSync::gridChanged));

    p.setChainAfterPrevious (true);   // the first pattern never claims a predecessor
    EXPECT_FALSE (p.isChainedAfterPrevious());
}

TEST_F (SongModelTest, aCopyOwnsItsRowsAndCellsAndOutlivesItsSource)
{
    // Neither is in the song's list, so neither needs a lock once the source is copied.
    auto source = underLock ([this] { return std::make_unique<Pattern> (current()); });
    raw (source->getRow (4)->getCell (6)).note = 9;
    raw (*source->getRow (4)).ccEvents.add ({ 1, 2 });

    // Copying and then destroying the source shows that the copy holds no pointer into the
    // source's rows or cells.
    const Pattern copy (*source);
    source.reset();

    ASSERT_EQ (copy.getNumRows(), 16);

    for (auto* row : copy.getRows())
    {
        // Every row points back at the copy and every cell at its own row.
        EXPECT_EQ (row->pattern, &copy);

        for (auto& cell : row->getCells())
            EXPECT_EQ (cell.row, row);
    }

    EXPECT_EQ (copy.getRow (4)->getCell (6).getIndex(), 6);
    EXPECT_EQ (copy.getRow (4)->getNoteText (6), "9");
    EXPECT_EQ (copy.getRow (4)->getCcValue (1), 2);
}

TEST_F (SongModelTest, aCopyTakesTheEffectiveSettingsAndIsNeverChained)
{
    makePatterns ({ false, true });
    // Shared values that differ from the defaults are set, so the copy can be seen to take them
    // over.
    song.globalNotePriority = 3;
    song.globalMoveLeft = false;
    song.globalShuffle = 10;
    underLock ([this] { raw (pattern (1)).notePriority = 1; });
    const AppSettings::SongLock lock (*settings);
    // The song is serialised before the copy, so the check at the end catches any write the copy
    // makes.
    const auto sharedBefore = song.createXml()->toString();

    const Pattern copy (pattern (1));

    // The copy stores the effective values, here the shared ones, as its own settings, and it is
    // never chained even though pattern 1 is.
    EXPECT_EQ (ownSettingsOf (copy).notePriority, 3);
    EXPECT_FALSE (ownSettingsOf (copy).moveLeftWhenNoteReleased);
    EXPECT_EQ (ownSettingsOf (copy).shuffle, 10);
    EXPECT_FALSE (copy.isChainedAfterPrevious());
    EXPECT_EQ (copy.getId(), pattern (1).getId());
    EXPECT_EQ (song.createXml()->toString(), sharedBefore);   // copying writes nothing into the song
}

//==============================================================================
// The editor edits, undoes and redoes under the engine lock.
TEST_F (SongModelTest, oneEditIsUndoneAndRedone)
{
    const AppSettings::SongEdit lock (*settings);
    // row is re-read after every undo and redo, because a restore may put different row objects in
    // place.
    auto row = [this] { return current().getRow (0); };
    row()->setVelocity (50);
    // Each recorded edit pushes one snapshot of the pattern as it was before the edit.
    ASSERT_EQ (song.undoHistory.size(), 1);

    song.undo();
    EXPECT_EQ (row()->getVelocity(), 100);
    EXPECT_EQ (song.undoHistory.size(), 2);   // the edited state, for redo

    song.redo();
    EXPECT_EQ (row()->getVelocity(), 50);
    // A second redo with nothing left to redo leaves the velocity at 50.
    song.redo();
    EXPECT_EQ (row()->getVelocity(), 50);

    song.undo();
    EXPECT_EQ (row()->getVelocity(), 100);
    // After a restore the row's back pointers lead to the pattern in the list and the cell to its
    // row.
    EXPECT_EQ (row()->pattern, &current());
    EXPECT_EQ (row()->getCell (0).row, row());
}

// The snapshot before a cell edit copies the pattern; the copy changes nothing the editor shows,
// so an edit of one cell of a shortened, shuffled pattern redraws that cell, not the whole grid.
TEST_F (SongModelTest, theSnapshotBeforeAnEditRaisesNoChangeFlags)
{
    const AppSettings::SongEdit lock (*settings);
    current().setSteps (8);
    current().setShuffle (30);

    // All flags are cleared, so any flag the snapshot raised would show in the loop below.
    for (int flag = 0; flag < UiSync::numFlags; ++flag)
        settings->uiSync.clear ((UiSync::Flag) flag);

    current().getRow (2)->setVelocity (50);
    ASSERT_EQ (song.undoHistory.size(), 1);

    for (int flag = 0; flag < UiSync::numFlags; ++flag)
        EXPECT_FALSE (settings->uiSync.isRaised ((UiSync::Flag) flag)) << "change flag " << flag;
}

TEST_F (SongModelTest, everyUndoAndRedoMovesOneStep)
{
    const AppSettings::SongEdit lock (*settings);
    auto velocity = [this] { return current().getRow (0)->getVelocity(); };

    // Three edits from the default 100 leave snapshots 100, 10 and 20 behind.
    for (const auto v : { 10, 20, 30 })
        current().getRow (0)->setVelocity (v);

    // Traced: undo twice gives 20, 10; redo three times gives 20, 30, 30; undo four times gives
    // 20, 10, 100, 100; a last redo gives 10.
    const std::pair<bool, int> steps[] = { { true, 20 }, { true, 10 }, { false, 20 }, { false, 30 },
                                           { false, 30 }, { true, 20 }, { true, 10 }, { true, 100 },
                                           { true, 100 }, { false, 10 } };

    for (const auto& [isUndo, expected] : steps)
    {
        isUndo ? song.undo() : song.redo();
        EXPECT_EQ (velocity(), expected) << (isUndo ? "undo" : "redo");
    }
}

TEST_F (SongModelTest, theHistoryKeepsTheLatestHundredSnapshots)
{
    const AppSettings::SongEdit lock (*settings);
    // The 101 edits would push 101 snapshots; only the latest 100 remain.
    for (int v = 0; v <= 100; ++v)
        current().getRow (0)->setVelocity (v);

    EXPECT_EQ (song.undoHistory.size(), 100);
    EXPECT_EQ (song.undoHistory.getFirst()->getRow (0)->getVelocity(), 0);   // the state before setting 1

    song.undo();
    EXPECT_EQ (current().getRow (0)->getVelocity(), 99);
    // The undo saves the present state for redo without growing a full history past 100.
    EXPECT_EQ (song.undoHistory.size(), 100);

    song.redo();
    // The velocity is read under underLock, which runs while the test's own SongEdit is still
    // held.
    EXPECT_EQ (underLock ([this] { return current().getRow (0)->getVelocity(); }), 100);
}

TEST_F (SongModelTest, aCommandOnManyCellsWithUndoOffRecordsOneSnapshot)
{
    const AppSettings::SongEdit lock (*settings);
    // One snapshot is pushed by hand before recording is switched off, so the edits in the loop
    // add nothing.
    song.pushUndoSnapshot (current(), true);
    song.undoEnabled = false;

    for (auto* row : current().getRows())
    {
        row->setVelocity (1);
        row->setValue (PatternRow::firstNoteColumn, 3, false);
    }

    song.undoEnabled = true;
    EXPECT_EQ (song.undoHistory.size(), 1);

    // One undo restores the snapshot taken before the loop, and with it every row edited in the
    // loop.
    song.undo();

    for (auto* row : current().getRows())
    {
        EXPECT_EQ (row->getVelocity(), 100);
        EXPECT_EQ (row->getCell (0).getNoteIndex(), 0);
    }
}

TEST_F (SongModelTest, undoAfterSwitchingToAnotherPatternChangesNoPattern)
{
    makePatterns ({ false, false });
    // The edit on A is recorded; the direct write to B below is not.
    underLock ([this] { current().getRow (0)->setVelocity (50); });
    select (1);
    underLock ([this] { raw (*current().getRow (0)).vel = 70; });   // not recorded
    // The whole song is serialised, so a change to any pattern would show up when it is compared
    // after the undo and redo.
    const auto before = underLock ([this] { return song.createXml()->toString(); });

    underLock ([this]
    {
        // The only snapshot belongs to A while B is current, so the undo and redo here leave both
        // patterns as they were.
        song.undo();
        song.undo();
        song.redo();
    });

    EXPECT_EQ (underLock ([this] { return song.createXml()->toString(); }), before);
}

// Undo and redo on two patterns A and B, each step as the grid's keys make it: "A" and "B"
// select a pattern, a number edits the current pattern's first row (recorded, as a cell edit
// is), "z" undoes, "y" redoes. The velocities of A's and B's first rows at the end.
namespace
{
    // One sequence of key steps: a name shown by PrintTo, the steps and the expected "A:x B:y"
    // velocities.
    struct UndoCase
    {
        const char* name;
        std::vector<const char*> steps;
        const char* expected;
    };

    // gtest prints a case through PrintTo, so a failing case shows its name, not its bytes.
    void PrintTo (const UndoCase& c, std::ostream* os)    { *os << c.name; }

    class SongUndoAcrossPatterns : public SongModelTest, public testing::WithParamInterface<UndoCase> {};
}

TEST_P (SongUndoAcrossPatterns, anUndoneEditCanAlwaysBeRedone)
{
    makePatterns ({ false, false });

    for (const juce::String step : GetParam().steps)
    {
        // A step that is neither a pattern letter nor "z" or "y" is taken as a velocity by
        // getIntValue.
        if (step == "A" || step == "B")
            select (step == "A" ? 0 : 1);
        else if (step == "z")
            underLock ([this] { song.undo(); });
        else if (step == "y")
            underLock ([this] { song.redo(); });
        else
            underLock ([&] { current().getRow (0)->setVelocity (step.getIntValue()); });
    }

    const auto velocities = underLock ([this]
    {
        return "A:" + juce::String (pattern (0).getRow (0)->getVelocity()) + " B:" + juce::String (pattern (1).getRow (0)->getVelocity());
    });

    EXPECT_EQ (velocities, juce::String (GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P (Table, SongUndoAcrossPatterns, testing::Values (
    UndoCase { "anUndoTriedOnAnotherPattern", { "30", "B", "z", "A", "z", "y" }, "A:30 B:100" },
    UndoCase { "anUndoTriedOnAnotherPatternThenUndoneAgain", { "30", "B", "z", "A", "z", "y", "z" }, "A:100 B:100" },
    UndoCase { "twoEditsTheSecondUndoneOnAnotherPattern", { "30", "40", "B", "z", "A", "z", "z", "y", "y" }, "A:40 B:100" },
    UndoCase { "eachPatternUndoneThenRedoneInTurn", { "30", "B", "50", "z", "A", "z", "y", "B", "y", "y" }, "A:30 B:50" },
    UndoCase { "anUndoOnAnotherPatternChangesNoPattern", { "30", "B", "z", "z", "y" }, "A:30 B:100" },
    UndoCase { "aNewEditAfterAnUndoLeavesNothingToRedo", { "30", "z", "40", "y" }, "A:40 B:100" }));

// An undo whose snapshot is the oldest of a full history keeps the present state for redo all
// the same: the oldest snapshot, just restored, makes room for it.
TEST_F (SongModelTest, anUndoToTheOldestSnapshotOfAFullHistoryCanBeRedone)
{
    makePatterns ({ false, false });
    // The edit on A records A's snapshot, which is then the one an undo would restore.
    underLock ([this] { current().getRow (0)->setVelocity (30); });
    select (1);

    underLock ([this]
    {
        // B's states recorded without moving the undo position, which stays on A's snapshot.
        while (song.undoHistory.size() < Song::maxUndoSnapshots)
            song.pushUndoSnapshot (current(), false);
    });

    select (0);
    underLock ([this] { song.undo(); });
    // The undo restores A's state before the edit, and the full history stays at its limit.
    EXPECT_EQ (underLock ([this] { return current().getRow (0)->getVelocity(); }), 100);
    EXPECT_EQ (song.undoHistory.size(), Song::maxUndoSnapshots);

    underLock ([this] { song.redo(); });
    // The redo finds the state that replaced the restored oldest snapshot and brings back 30.
    EXPECT_EQ (underLock ([this] { return current().getRow (0)->getVelocity(); }), 30);
}

TEST_F (SongModelTest, undoAndRedoKeepTheRestoredPatternsPlaceInItsChain)
{
    makePatterns ({ false, true, false });
    select (1);
    const auto callsBefore = patternChangedCalls;
    // The gate edit on chained pattern B is recorded as one snapshot.
    underLock ([this] { current().getRow (0)->setGate (300); });

    underLock ([this]
    {
        song.undo();
        EXPECT_TRUE (pattern (1).isChainedAfterPrevious());
        EXPECT_EQ (pattern (1).getRow (0)->getGate(), 100);
        // The restored B is still chained after A, so A's chain still ends at 1.
        EXPECT_EQ (song.getChainEnd (0), 1);
    });

    underLock ([this]
    {
        song.redo();
        EXPECT_TRUE (pattern (1).isChainedAfterPrevious());
        EXPECT_EQ (pattern (1).getRow (0)->getGate(), 300);
    });
    // The undo and the redo each report one pattern change.
    EXPECT_EQ (patternChangedCalls, callsBefore + 2);
}

TEST_F (SongModelTest, undoWithoutHistoryDoesNothing)
{
    const auto before = underLock ([this] { return song.createXml()->toString(); });

    underLock ([this]
    {
        song.undo();
        song.redo();
    });

    EXPECT_EQ (underLock ([this] { return song.createXml()->toString(); }), before);
    // With an empty history nothing is restored and no pattern change is reported.
    EXPECT_EQ (patternChangedCalls, 0);
}

//==============================================================================
TEST_F (SongModelTest, theAudioThreadCanWalkTheSongWhileTheMessageThreadReplacesIt)
{
    // An added pattern and a copy in the clipboard give the paste and the delete below something
    // to work on from the first round.
    settings->addNewPattern (true);
    settings->copyCurrentPattern();
    // The song is serialised once, and every restore below goes back to this state.
    const auto document = underLock ([this] { return song.createXml(); });
    std::atomic<bool> done { false };
    // walks counts the audio thread's finished passes, and the main thread waits on it after each
    // replacement.
    std::atomic<int> walks { 0 }, lastWalkTotal { 0 };

    // Walks the song under the lock the way the engine's block does, again and again; the total
    // it keeps makes the walk something the compiler cannot leave out.
    std::thread audio ([&]
    {
        while (! done)
        {
            {
                // The audio thread takes the engine lock, which the replacements below must wait
                // for.
                const CheckedLock::ScopedLockType lock (settings->engine.engineLock);
                auto* p = settings->engine.getCurrentPattern();
                // Each pass reads the current pattern, its chain and every row, so a pattern freed
                // during a replacement would be touched here.
                auto total = p->getLengthWithTails() + song.getChainSteps (settings->engine.getCurrentPatternIndex());

                for (auto* row : p->getRows())
                    total += row->getAdjustedGate() + row->getEffectiveStartOffset() + row->getCell (7).getNoteIndex();

                // The sign of the stored total depends on the trigger lookup, so that call too is
                // part of the result.
                lastWalkTotal = song.findTriggerByNote (total) == nullptr ? total : -total;
            }

            ++walks;
        }
    });

    int round = 0;
    // Every round runs each replacement in turn; resetSong runs only in rounds 0, 50, 100 and 150.
    const std::pair<const char*, std::function<void()>> replacements[] = {
        { "a restore",                [&] { song.readFromXml (document.get()); } },
        { "a new pattern",            [&] { settings->addNewPattern (true); } },
        { "a duplicate",              [&] { settings->duplicateCurrentPattern (true); } },
        { "a paste",                  [&] { settings->pastePattern(); } },
        { "a clear",                  [&] { settings->clearCurrentPattern(); } },
        { "a delete",                 [&] { settings->deleteCurrentPattern(); } },
        { "a reset, one round in 50", [&] { if (round % 50 == 0) settings->resetSong(); } },
    };

    // The audio thread walks the song before the first replacement and wholly after every one,
    // however the scheduler shares out the cores; with a core of its own it also meets the
    // replacements, waiting for the lock between their steps.
    auto walking = waitForAWholeRound (walks);
    EXPECT_TRUE (walking) << "the audio thread never walked";

    // The loop stops early once a wait finds no new walk, so the test does not wait through all
    // the remaining rounds.
    for (; round < 200 && walking; ++round)
    {
        for (const auto& [what, replace] : replacements)
        {
            replace();
            walking = waitForAWholeRound (walks);
            EXPECT_TRUE (walking) << "no walk after " << what << " in round " << round;

            if (! walking)
                break;
        }
    }

    // done ends the audio loop, and join waits for its last pass before the fixture is torn down.
    done = true;
    audio.join();
}
