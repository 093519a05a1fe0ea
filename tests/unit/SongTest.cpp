#include "SongTestFixture.h"
#include "ThreadWaits.h"
#include <functional>
#include <thread>

namespace
{
    struct ChainCase
    {
        int index, start, end, next, previous, steps;
        const char* patternsFromIndex;
    };

    class SongChains : public SongModelTest, public testing::WithParamInterface<ChainCase> {};
}

// A, B^, C^, D, E^, F: two chains of several patterns and one pattern on its own.
TEST_P (SongChains, queriesFollowTheChainFlags)
{
    makePatterns ({ false, true, true, false, true, false });
    const int steps[] = { 4, 2, 3, 5, 1, 16 };

    for (int i = 0; i < 6; ++i)
        pattern (i).steps = steps[i];

    const auto& c = GetParam();
    EXPECT_EQ (song.getChainStart (c.index), c.start);
    EXPECT_EQ (song.getChainEnd (c.index), c.end);
    EXPECT_EQ (song.getNextPatternInChain (c.index), c.next);
    EXPECT_EQ (song.getPreviousPatternInChain (c.index), c.previous);
    EXPECT_EQ (song.getChainSteps (c.index), c.steps);

    juce::StringArray withStart, withoutStart;

    for (auto* p : song.getChainPatterns (c.index, true))
        withStart.add (p->name);

    for (auto* p : song.getChainPatterns (c.index, false))
        withoutStart.add (p->name);

    EXPECT_EQ (withStart.joinIntoString (","), juce::String (c.patternsFromIndex));
    withStart.removeRange (0, 1);
    EXPECT_EQ (withoutStart, withStart);
}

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
    pattern (0).chainAfterPreviousPattern = true;

    EXPECT_EQ (song.getChainStart (1), 1);
    underLock ([this] { song.unchainFirstPattern(); });
    EXPECT_EQ (song.getChainStart (1), 0);
}

//==============================================================================
namespace
{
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
        song.triggers.clear();

        for (int i = 0; i < song.patterns.size(); ++i)
        {
            auto* trigger = song.triggers.add (new Trigger (song));
            trigger->note = 60 + i;
            trigger->setPatternByIndex (i);
        }

        song.triggers.getLast()->patternId = song.patterns.getLast()->id.toUpperCase();
    });
    const auto removedName = pattern (c.removed).name;

    auto removed = removePattern (c.removed);
    ASSERT_NE (removed, nullptr);
    EXPECT_EQ (removed->name, removedName);

    EXPECT_EQ (patternNames().joinIntoString (","), juce::String (c.names));
    juce::String flags;

    for (auto* p : song.patterns)
        flags << (p->chainAfterPreviousPattern ? "1" : "0");

    EXPECT_EQ (flags, juce::String (c.chainedAfter));

    for (auto* trigger : song.triggers)
    {
        const auto wanted = juce::String::charToString ((juce::juce_wchar) ('A' + trigger->note - 60));

        if (wanted == removedName)
        {
            EXPECT_FALSE (trigger->hasPattern()) << wanted;
        }
        else
        {
            EXPECT_EQ (song.patterns[trigger->getPatternIndex()]->name, wanted);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Table, SongRemovePattern, testing::Values (
    RemoveCase { { false, true, true, false }, 0, "B,C,D", "010" },
    RemoveCase { { false, true, true, false }, 2, "A,B,D", "010" },
    RemoveCase { { false, true, true, false }, 3, "A,B,C", "011" },
    RemoveCase { { false, false, true }, 1, "A,C", "01" }));

TEST_F (SongModelTest, removingAnIndexOutsideTheListChangesNothing)
{
    makePatterns ({ false, false });

    EXPECT_EQ (removePattern (2), nullptr);
    EXPECT_EQ (removePattern (-1), nullptr);
    EXPECT_EQ (song.patterns.size(), 2);
}

//==============================================================================
TEST_F (SongModelTest, patternsAreFoundByIdIgnoringCaseAndTheFirstStandsInForAnUnknownId)
{
    makePatterns ({ false, false, false });
    const AppSettings::SongLock lock (*settings);

    EXPECT_EQ (song.findPatternById (pattern (1).id.toUpperCase()), &pattern (1));
    EXPECT_EQ (song.findPatternById ("no such id"), &pattern (0));
    EXPECT_EQ (song.indexOfPatternWithId (pattern (2).id.toUpperCase()), 2);
    EXPECT_EQ (song.indexOfPatternWithId ("no such id"), -1);
    EXPECT_EQ (song.getPattern (7), &pattern (0));
    EXPECT_EQ (song.getPattern (-1), &pattern (0));

    struct Case { juce::String id; int previous, next; };
    const Case cases[] = { { {}, -1, -1 },
                           { pattern (0).id, -1, 1 },
                           { pattern (1).id, 0, 2 },
                           { pattern (2).id, 1, -1 },
                           { "no such id", -1, 1 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (song.getPreviousPatternIndex (c.id), c.previous) << c.id;
        EXPECT_EQ (song.getNextPatternIndex (c.id), c.next) << c.id;
    }

    // Ids that differ only in case: the exact one wins over an earlier one.
    underLock ([this] { pattern (0).id = "ABC"; pattern (1).id = "abc"; });
    EXPECT_EQ (song.indexOfPatternWithId ("abc"), 1);
    EXPECT_EQ (song.indexOfPatternWithId ("ABC"), 0);
    EXPECT_EQ (song.indexOfPatternWithId ("aBc"), 0);
}

TEST_F (SongModelTest, setPatternReplacesInsideTheListAndAppendsBeyondIt)
{
    makePatterns ({ false, false });
    auto replacement = std::make_unique<Pattern> (song);
    auto* raw = replacement.get();

    auto old = underLock ([&] { return song.setPattern (1, std::move (replacement)); });
    ASSERT_NE (old, nullptr);
    EXPECT_EQ (old->name, "B");
    EXPECT_EQ (song.patterns[1], raw);

    EXPECT_EQ (underLock ([&] { return song.setPattern (1, std::unique_ptr<Pattern> (raw)); }), nullptr);   // the same object stays
    EXPECT_EQ (underLock ([this] { return song.setPattern (5, std::make_unique<Pattern> (song)); }), nullptr);
    EXPECT_EQ (song.patterns.size(), 3);
}

//==============================================================================
TEST_F (SongModelTest, aFreshModelHasOneEmptyPatternOneEmptyTriggerAndSharedSettings)
{
    ASSERT_EQ (song.patterns.size(), 1);
    EXPECT_EQ (pattern (0).name, "New Pattern");
    EXPECT_EQ (pattern (0).steps, 16);
    EXPECT_EQ (pattern (0).rows.size(), 16);
    EXPECT_EQ (pattern (0).id.length(), 36);
    ASSERT_EQ (song.triggers.size(), 1);
    EXPECT_TRUE (song.triggers[0]->isEmpty());
    EXPECT_TRUE (song.globalPatternSettings);
    EXPECT_EQ (song.id.length(), 36);
    EXPECT_EQ (currentIndex(), 0);
}

TEST_F (SongModelTest, copySwitchAndPasteReplacesTheCurrentPatternButKeepsItsIdAndTriggers)
{
    makePatterns ({ false, true });
    const auto targetId = pattern (1).id;
    auto& trigger = *song.triggers.add (new Trigger (song));

    underLock ([&]
    {
        pattern (0).setSteps (5);
        pattern (0).rows[3]->columns[0].note = 2;
        trigger.setPatternByIndex (1);
    });

    settings->copyCurrentPattern();
    select (1);
    const auto callsBefore = patternChangedCalls;
    settings->pastePattern();

    ASSERT_EQ (song.patterns.size(), 2);
    EXPECT_EQ (pattern (1).name, "A");
    EXPECT_EQ (pattern (1).id, targetId);
    EXPECT_FALSE (pattern (1).chainAfterPreviousPattern);
    EXPECT_EQ (pattern (1).steps, 5);
    EXPECT_EQ (pattern (1).rows[3]->columns[0].note, 2);
    EXPECT_EQ (pattern (1).rows[3]->columns[0].row, pattern (1).rows[3]);
    EXPECT_EQ (trigger.getPatternIndex(), 1);
    EXPECT_EQ (currentIndex(), 1);
    EXPECT_EQ (patternChangedCalls, callsBefore + 1);
    EXPECT_NE (settings->patternClipboard->id, targetId);
}

TEST_F (SongModelTest, pasteWithoutClipboardDoesNothing)
{
    const auto before = pattern (0).id;
    settings->pastePattern();

    EXPECT_EQ (pattern (0).id, before);
    EXPECT_EQ (patternChangedCalls, 0);
}

TEST_F (SongModelTest, clearingAChainedPatternKeepsItsIdChainAndLaneAndPushesTheParameters)
{
    makePatterns ({ false, true });
    select (1);
    auto& before = pattern (1);
    const auto id = before.id;
    before.lastCC = 7;
    before.steps = 3;
    underLock ([&] { before.rows[0]->setVelocity (20); });
    const auto callsBefore = patternChangedCalls;

    settings->clearCurrentPattern();

    const auto& cleared = pattern (1);
    EXPECT_EQ (cleared.id, id);
    EXPECT_TRUE (cleared.chainAfterPreviousPattern);
    EXPECT_EQ (cleared.lastCC, 7);
    EXPECT_EQ (cleared.name, "New Pattern");
    EXPECT_EQ (cleared.steps, 16);
    EXPECT_EQ (cleared.rows[0]->vel, 100);
    EXPECT_EQ (patternChangedCalls, callsBefore + 1);
}

TEST_F (SongModelTest, duplicateInsertsACopyWithANewIdAfterTheCurrentPatternAndSelectsIt)
{
    for (const bool chain : { false, true })
    {
        makePatterns ({ false, false });

        underLock ([this]
        {
            pattern (0).setSteps (5);
            pattern (0).rows[2]->setCcValue (7, 64);
        });

        settings->duplicateCurrentPattern (chain);

        EXPECT_EQ (patternNames().joinIntoString (","), "A,A,B");
        EXPECT_EQ (currentIndex(), 1);
        EXPECT_NE (pattern (1).id, pattern (0).id);
        EXPECT_EQ (pattern (1).chainAfterPreviousPattern, chain);
        EXPECT_EQ (pattern (1).getDisplayName(), chain ? "1^: A" : "1: A");
        EXPECT_EQ (pattern (1).steps, 5);
        EXPECT_EQ (pattern (1).rows[2]->getCcValue (7), 64);
        ASSERT_NE (settings->patternClipboard, nullptr);
        EXPECT_EQ (settings->patternClipboard->id, pattern (0).id);
    }
}

namespace
{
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
    makePatterns ({ false, false, false });
    song.patterns.removeRange (c.patterns, 3);
    select (c.current);

    settings->addNewPattern (c.afterCurrent);

    ASSERT_EQ (song.patterns.size(), c.patterns + 1);
    EXPECT_EQ (currentIndex(), c.expectedIndex);
    EXPECT_EQ (current().name, "New Pattern");
    EXPECT_EQ (current().rows.size(), 16);
}

INSTANTIATE_TEST_SUITE_P (Table, SongAddPattern, testing::Values (
    AddCase { 3, 0, true, 1 },
    AddCase { 3, 2, true, 3 },
    AddCase { 3, 0, false, 3 },
    AddCase { 1, 0, true, 1 }));

namespace
{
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
    makePatterns ({ false, false, false });
    song.patterns.removeRange (c.patterns, 3);
    select (c.current);
    const auto callsBefore = patternChangedCalls;

    EXPECT_EQ (settings->hasMoreThanOnePattern(), c.patterns > 1);
    settings->deleteCurrentPattern();

    EXPECT_EQ (patternNames().joinIntoString (","), juce::String (c.namesAfter));
    EXPECT_EQ (currentIndex(), c.currentAfter);
    // Also when the index stays 0, a new pattern is current and the parameters follow it.
    EXPECT_EQ (patternChangedCalls, callsBefore + (c.patterns > 1 ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P (Table, SongDeletePattern, testing::Values (
    DeleteCase { 3, 2, "A,B", 1 },
    DeleteCase { 3, 1, "A,C", 0 },
    DeleteCase { 3, 0, "B,C", 0 },
    DeleteCase { 1, 0, "A", 0 }));

TEST_F (SongModelTest, resetSongLeavesOneNewPatternAndOneEmptyTriggerWithANewId)
{
    makePatterns ({ false, true, false });
    select (2);
    song.triggers.getFirst()->note = 60;
    const auto oldId = song.id;
    settings->uiSync.clear (UiSync::patternListChanged);

    settings->resetSong();

    ASSERT_EQ (song.patterns.size(), 1);
    EXPECT_EQ (pattern (0).name, "New Pattern");
    ASSERT_EQ (song.triggers.size(), 1);
    EXPECT_TRUE (song.triggers[0]->isEmpty());
    EXPECT_NE (song.id, oldId);
    EXPECT_EQ (currentIndex(), 0);
    EXPECT_TRUE (settings->uiSync.isRaised (UiSync::patternListChanged));
}

//==============================================================================
TEST_F (SongModelTest, displayNamesShowTheNumberTheChainMarkAndTheName)
{
    makePatterns ({ false, true, false });

    struct Case { bool fromZero; int index; const char* text; };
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
    const Case cases[] = { { 15, 100, 0, 17 }, { 15, 99, 0, 16 }, { 14, 250, 0, 17 },
                           { 15, 100, 50, 16 }, { 15, 60, -100, 17 }, { 13, 1600, 0, 30 } };

    for (const auto& c : cases)
    {
        underLock ([this] { song.getPattern (0)->reset (true); });
        song.globalGateAdjust = c.gateAdjust;
        auto& p = current();
        p.rows[c.row]->gate = c.gate;

        for (int i = 0; i < 16; ++i)
            if (i != c.row)
                p.rows[i]->gate = 50;

        EXPECT_EQ (p.getLengthWithTails(), c.length) << c.row << " " << c.gate;
        EXPECT_EQ (p.getTailLength(), c.length - 16);
    }
}

TEST_F (SongModelTest, lengthWithTailsLooksOnlyAtThePlayedSteps)
{
    auto& p = current();

    for (auto* row : p.rows)
        row->gate = 50;

    p.rows[15]->gate = 1600;
    p.steps = 4;
    EXPECT_EQ (p.getLengthWithTails(), 4);

    p.steps = 40;   // a setter caller out of range must not read past the rows
    EXPECT_EQ (p.getLengthWithTails(), 40);
}

TEST_F (SongModelTest, sharedSettingsAreTakenFromAndHandedToThePatterns)
{
    makePatterns ({ false, false });
    song.globalPatternSettings = false;
    pattern (0).notePriority = 3;
    pattern (0).moveLeftWhenNoteReleased = false;
    pattern (0).noteNotFound = 4;
    pattern (0).gateAdjust = 20;
    pattern (0).shuffle = 30;
    song.globalMoveLeft = false;

    underLock ([this] { song.syncGlobalPatternSettings (true); });

    EXPECT_TRUE (song.globalPatternSettings);
    EXPECT_EQ (song.globalNotePriority, 3);
    EXPECT_TRUE (song.globalMoveLeft);
    EXPECT_EQ (song.globalNoteNotFound, 4);
    EXPECT_EQ (song.globalGateAdjust, 20);
    EXPECT_EQ (song.globalShuffle, 30);
    EXPECT_EQ (pattern (1).getShuffle(), 30);
    EXPECT_EQ (patternChangedCalls, 1);

    song.globalNotePriority = 2;
    underLock ([this] { song.syncGlobalPatternSettings (false); });

    EXPECT_FALSE (song.globalPatternSettings);

    for (auto* p : song.patterns)
    {
        EXPECT_EQ (p->notePriority, 2);
        EXPECT_EQ (p->noteNotFound, 4);
        EXPECT_EQ (p->gateAdjust, 20);
        EXPECT_EQ (p->shuffle, 30);
    }

    EXPECT_EQ (patternChangedCalls, 2);
}

TEST_F (SongModelTest, patternSettersWriteTheSharedValueWhileShared)
{
    const AppSettings::SongEdit lock (*settings);
    auto& p = current();
    settings->uiSync.clear (UiSync::gridChanged);
    settings->uiSync.clear (UiSync::offsetColumnChanged);

    p.setMoveLeftWhenNoteReleased (false);
    p.setNotePriority (3);
    EXPECT_TRUE (p.moveLeftWhenNoteReleased);
    EXPECT_TRUE (song.globalMoveLeft);
    EXPECT_EQ (song.globalNotePriority, 3);

    p.setShuffle (40);
    EXPECT_EQ (song.globalShuffle, 40);
    EXPECT_TRUE (settings->uiSync.isRaised (UiSync::offsetColumnChanged));

    p.setSteps (16);
    EXPECT_FALSE (settings->uiSync.isRaised (UiSync::gridChanged));
    p.setSteps (8);
    EXPECT_TRUE (settings->uiSync.isRaised (UiSync::gridChanged));

    p.setChainAfterPrevious (true);   // the first pattern never claims a predecessor
    EXPECT_FALSE (p.chainAfterPreviousPattern);
}

TEST_F (SongModelTest, aCopyOwnsItsRowsAndCellsAndOutlivesItsSource)
{
    auto source = std::make_unique<Pattern> (current());
    source->rows[4]->columns[6].note = 9;
    source->rows[4]->ccEvents.add ({ 1, 2 });

    const Pattern copy (*source);
    source.reset();

    ASSERT_EQ (copy.rows.size(), 16);

    for (auto* row : copy.rows)
    {
        EXPECT_EQ (row->pattern, &copy);

        for (auto& cell : row->columns)
            EXPECT_EQ (cell.row, row);
    }

    EXPECT_EQ (copy.rows[4]->columns[6].getIndex(), 6);
    EXPECT_EQ (copy.rows[4]->getNoteText (6), "9");
    EXPECT_EQ (copy.rows[4]->getCcValue (1), 2);
}

TEST_F (SongModelTest, aCopyTakesTheEffectiveSettingsAndIsNeverChained)
{
    makePatterns ({ false, true });
    song.globalNotePriority = 3;
    song.globalMoveLeft = false;
    song.globalShuffle = 10;
    pattern (1).notePriority = 1;
    const auto sharedBefore = song.createXml()->toString();

    const Pattern copy (pattern (1));

    EXPECT_EQ (copy.notePriority, 3);
    EXPECT_FALSE (copy.moveLeftWhenNoteReleased);
    EXPECT_EQ (copy.shuffle, 10);
    EXPECT_FALSE (copy.chainAfterPreviousPattern);
    EXPECT_EQ (copy.id, pattern (1).id);
    EXPECT_EQ (song.createXml()->toString(), sharedBefore);   // copying writes nothing into the song
}

//==============================================================================
// The editor edits, undoes and redoes under the engine lock.
TEST_F (SongModelTest, oneEditIsUndoneAndRedone)
{
    const AppSettings::SongEdit lock (*settings);
    auto row = [this] { return current().rows[0]; };
    row()->setVelocity (50);
    ASSERT_EQ (song.undoHistory.size(), 1);

    song.undo();
    EXPECT_EQ (row()->vel, 100);
    EXPECT_EQ (song.undoHistory.size(), 2);   // the edited state, for redo

    song.redo();
    EXPECT_EQ (row()->vel, 50);
    song.redo();
    EXPECT_EQ (row()->vel, 50);

    song.undo();
    EXPECT_EQ (row()->vel, 100);
    EXPECT_EQ (row()->pattern, &current());
    EXPECT_EQ (row()->columns[0].row, row());
}

// The snapshot before a cell edit copies the pattern; the copy changes nothing the editor shows,
// so an edit of one cell of a shortened, shuffled pattern redraws that cell, not the whole grid.
TEST_F (SongModelTest, theSnapshotBeforeAnEditRaisesNoChangeFlags)
{
    const AppSettings::SongEdit lock (*settings);
    current().setSteps (8);
    current().setShuffle (30);

    for (int flag = 0; flag < UiSync::numFlags; ++flag)
        settings->uiSync.clear ((UiSync::Flag) flag);

    current().rows[2]->setVelocity (50);
    ASSERT_EQ (song.undoHistory.size(), 1);

    for (int flag = 0; flag < UiSync::numFlags; ++flag)
        EXPECT_FALSE (settings->uiSync.isRaised ((UiSync::Flag) flag)) << "change flag " << flag;
}

TEST_F (SongModelTest, everyUndoAndRedoMovesOneStep)
{
    const AppSettings::SongEdit lock (*settings);
    auto velocity = [this] { return current().rows[0]->vel; };

    for (const auto v : { 10, 20, 30 })
        current().rows[0]->setVelocity (v);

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
    for (int v = 0; v <= 100; ++v)
        current().rows[0]->setVelocity (v);

    EXPECT_EQ (song.undoHistory.size(), 100);
    EXPECT_EQ (song.undoHistory.getFirst()->rows[0]->vel, 0);   // the state before setting 1

    song.undo();
    EXPECT_EQ (current().rows[0]->vel, 99);
    EXPECT_EQ (song.undoHistory.size(), 100);

    song.redo();
    EXPECT_EQ (current().rows[0]->vel, 100);
}

TEST_F (SongModelTest, aCommandOnManyCellsWithUndoOffRecordsOneSnapshot)
{
    const AppSettings::SongEdit lock (*settings);
    song.pushUndoSnapshot (current(), true);
    song.undoEnabled = false;

    for (auto* row : current().rows)
    {
        row->setVelocity (1);
        row->setValue (PatternRow::firstNoteColumn, 3, false);
    }

    song.undoEnabled = true;
    EXPECT_EQ (song.undoHistory.size(), 1);

    song.undo();

    for (auto* row : current().rows)
    {
        EXPECT_EQ (row->vel, 100);
        EXPECT_EQ (row->columns[0].note, 0);
    }
}

TEST_F (SongModelTest, undoAfterSwitchingToAnotherPatternChangesNoPattern)
{
    makePatterns ({ false, false });
    underLock ([this] { current().rows[0]->setVelocity (50); });
    select (1);
    current().rows[0]->vel = 70;   // not recorded
    const auto before = song.createXml()->toString();

    underLock ([this]
    {
        song.undo();
        song.undo();
        song.redo();
    });

    EXPECT_EQ (song.createXml()->toString(), before);
}

// Undo and redo on two patterns A and B, each step as the grid's keys make it: "A" and "B"
// select a pattern, a number edits the current pattern's first row (recorded, as a cell edit
// is), "z" undoes, "y" redoes. The velocities of A's and B's first rows at the end.
namespace
{
    struct UndoCase
    {
        const char* name;
        std::vector<const char*> steps;
        const char* expected;
    };

    void PrintTo (const UndoCase& c, std::ostream* os)    { *os << c.name; }

    class SongUndoAcrossPatterns : public SongModelTest, public testing::WithParamInterface<UndoCase> {};
}

TEST_P (SongUndoAcrossPatterns, anUndoneEditCanAlwaysBeRedone)
{
    makePatterns ({ false, false });

    for (const juce::String step : GetParam().steps)
    {
        if (step == "A" || step == "B")
            select (step == "A" ? 0 : 1);
        else if (step == "z")
            underLock ([this] { song.undo(); });
        else if (step == "y")
            underLock ([this] { song.redo(); });
        else
            underLock ([&] { current().rows[0]->setVelocity (step.getIntValue()); });
    }

    EXPECT_EQ ("A:" + juce::String (pattern (0).rows[0]->vel) + " B:" + juce::String (pattern (1).rows[0]->vel),
               juce::String (GetParam().expected));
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
    underLock ([this] { current().rows[0]->setVelocity (30); });
    select (1);

    underLock ([this]
    {
        // B's states recorded without moving the undo position, which stays on A's snapshot.
        while (song.undoHistory.size() < Song::maxUndoSnapshots)
            song.pushUndoSnapshot (current(), false);
    });

    select (0);
    underLock ([this] { song.undo(); });
    EXPECT_EQ (current().rows[0]->vel, 100);
    EXPECT_EQ (song.undoHistory.size(), Song::maxUndoSnapshots);

    underLock ([this] { song.redo(); });
    EXPECT_EQ (current().rows[0]->vel, 30);
}

TEST_F (SongModelTest, undoAndRedoKeepTheRestoredPatternsPlaceInItsChain)
{
    makePatterns ({ false, true, false });
    select (1);
    const auto callsBefore = patternChangedCalls;
    underLock ([this] { current().rows[0]->setGate (300); });

    underLock ([this] { song.undo(); });
    EXPECT_TRUE (pattern (1).chainAfterPreviousPattern);
    EXPECT_EQ (pattern (1).rows[0]->gate, 100);
    EXPECT_EQ (song.getChainEnd (0), 1);

    underLock ([this] { song.redo(); });
    EXPECT_TRUE (pattern (1).chainAfterPreviousPattern);
    EXPECT_EQ (pattern (1).rows[0]->gate, 300);
    EXPECT_EQ (patternChangedCalls, callsBefore + 2);
}

TEST_F (SongModelTest, undoWithoutHistoryDoesNothing)
{
    const auto before = song.createXml()->toString();

    underLock ([this]
    {
        song.undo();
        song.redo();
    });

    EXPECT_EQ (song.createXml()->toString(), before);
    EXPECT_EQ (patternChangedCalls, 0);
}

//==============================================================================
TEST_F (SongModelTest, theAudioThreadCanWalkTheSongWhileTheMessageThreadReplacesIt)
{
    settings->addNewPattern (true);
    settings->copyCurrentPattern();
    const auto document = song.createXml();
    std::atomic<bool> done { false };
    std::atomic<int> walks { 0 }, lastWalkTotal { 0 };

    // Walks the song under the lock the way the engine's block does, again and again; the total
    // it keeps makes the walk something the compiler cannot leave out.
    std::thread audio ([&]
    {
        while (! done)
        {
            {
                const CheckedLock::ScopedLockType lock (settings->engine.engineLock);
                auto* p = settings->engine.getCurrentPattern();
                auto total = p->getLengthWithTails() + song.getChainSteps (settings->engine.getCurrentPatternIndex());

                for (auto* row : p->rows)
                    total += row->getAdjustedGate() + row->getEffectiveStartOffset() + row->columns[7].note;

                lastWalkTotal = song.findTriggerByNote (total) == nullptr ? total : -total;
            }

            ++walks;
        }
    });

    int round = 0;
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

    done = true;
    audio.join();
}
