// The rule of the engine lock, checked: in debug builds every change of the live song, the held
// notes or the current pattern made without the lock stops the program at once, naming the
// change; copies of the model built away from it change freely.

#include "SongTestFixture.h"
#include "core/model/SongCopy.h"
#include <functional>

#if JUCE_DEBUG

namespace
{
    struct UnlockedChange
    {
        const char* what;
        std::function<void (AppSettings&)> change;
    };

    void PrintTo (const UnlockedChange& c, std::ostream* os)    { *os << c.what; }

    class UnlockedChanges : public SongModelTest, public testing::WithParamInterface<UnlockedChange>
    {
    protected:
        UnlockedChanges()
        {
            // The framework runs threads of its own: the child process starts afresh.
            GTEST_FLAG_SET (death_test_style, "threadsafe");
            makePatterns ({ false, false });
        }
    };
}

TEST_P (UnlockedChanges, ofTheLiveModelStopADebugBuild)
{
    EXPECT_DEATH (GetParam().change (*settings), "changed the live model without holding the engine lock");
}

INSTANTIATE_TEST_SUITE_P (Table, UnlockedChanges, testing::Values (
    UnlockedChange { "typedCellText", [] (AppSettings& s) { s.engine.getCurrentPattern()->rows[3]->setValueFromText ("5+7", PatternRow::firstNoteColumn); } },
    UnlockedChange { "patternSetting", [] (AppSettings& s) { s.song.patterns[1]->setSteps (4); } },
    UnlockedChange { "heldNote", [] (AppSettings& s) { s.engine.holdNote (60, -1); } },
    UnlockedChange { "currentPattern", [] (AppSettings& s) { s.engine.setCurrentPatternIndex (1, true); } },
    UnlockedChange { "triggerKey", [] (AppSettings& s) { s.song.triggers[0]->setNote (36); } },
    UnlockedChange { "holdMode", [] (AppSettings& s) { s.song.setHoldMode (true); } },
    UnlockedChange { "undo", [] (AppSettings& s) { s.song.undo(); } }),
    [] (const testing::TestParamInfo<UnlockedChange>& testCase) { return std::string (testCase.param.what); });

TEST_F (SongModelTest, copiesBuiltAwayFromTheLiveModelChangeWithoutTheLock)
{
    SongCopy copy (*settings, SongCopy::Extent::wholeSong);
    copy.take();
    copy.song.patterns[0]->rows[0]->setValueFromText ("2", PatternRow::firstNoteColumn);
    copy.song.patterns[0]->setSteps (3);
    copy.song.triggers[0]->setNote (40);
    copy.song.setHoldMode (true);

    auto loose = std::make_unique<Pattern> (song);
    loose->reset (true);
    loose->setSteps (9);

    ArpEngine offline (*settings, copy.song);
    offline.holdNote (60, -1);
    offline.setCurrentPatternIndex (0, false);

    EXPECT_EQ (copy.song.patterns[0]->rows[0]->columns[0].note, 2);
    EXPECT_EQ (loose->steps, 9);
    EXPECT_TRUE (offline.containsHeldNote (60));
    EXPECT_FALSE (song.holdMode.load());
    EXPECT_EQ (current().rows[0]->columns[0].note, 0);
    EXPECT_TRUE (song.undoHistory.isEmpty());
}

#endif
