// The rule of the two locks, checked: in debug builds every change of the live song made without
// the song lock and the engine lock, every change of the held notes, the current pattern or a
// setting that host parameters write made without the engine lock, every read of the live song
// made without either lock, and the song lock taken under the engine lock (the order that could
// deadlock) stops the program at once, naming what it did; copies of the model built away from it
// change freely.

#include "SongTestFixture.h"
#include "core/model/SongCopy.h"
#include <functional>
#include <optional>

#if JUCE_DEBUG

namespace
{
    enum class Held { none, songLock, engineLock };

    struct UnguardedUse
    {
        const char* what;
        Held held;
        std::function<void (AppSettings&)> use;
        const char* stop;
    };

    void PrintTo (const UnguardedUse& c, std::ostream* os)    { *os << c.what; }

    constexpr auto withoutSongLock = "changed the live model without holding the song lock";
    constexpr auto withoutEngineLock = "changed the live model without holding the engine lock";
    constexpr auto readWithoutLock = "read the live song without holding the song lock";

    void typeCellText (AppSettings& s)
    {
        s.song.patterns[0]->rows[3]->setValueFromText ("5+7", PatternRow::firstNoteColumn);
    }

    class UnguardedUses : public SongModelTest, public testing::WithParamInterface<UnguardedUse>
    {
    protected:
        UnguardedUses()
        {
            // The framework runs threads of its own: the child process starts afresh.
            GTEST_FLAG_SET (death_test_style, "threadsafe");
            makePatterns ({ false, false });
        }

        void use (const UnguardedUse& c)
        {
            std::optional<AppSettings::SongLock> songLock;
            std::optional<CheckedLock::ScopedLockType> engineLock;

            if (c.held == Held::songLock)
                songLock.emplace (*settings);
            else if (c.held == Held::engineLock)
                engineLock.emplace (settings->engine.engineLock);

            c.use (*settings);
        }
    };
}

TEST_P (UnguardedUses, ofTheLiveModelStopADebugBuild)
{
    EXPECT_DEATH (use (GetParam()), GetParam().stop);
}

INSTANTIATE_TEST_SUITE_P (Table, UnguardedUses, testing::Values (
    UnguardedUse { "typedCellText", Held::none, typeCellText, withoutSongLock },
    UnguardedUse { "typedCellTextUnderTheSongLockAlone", Held::songLock, typeCellText, withoutEngineLock },
    UnguardedUse { "typedCellTextUnderTheEngineLockAlone", Held::engineLock, typeCellText, withoutSongLock },
    UnguardedUse { "patternSetting", Held::none, [] (AppSettings& s) { s.song.patterns[1]->setSteps (4); }, withoutEngineLock },
    UnguardedUse { "patternSettingUnderTheSongLockAlone", Held::songLock,
                   [] (AppSettings& s) { s.song.patterns[0]->setNotePriority (2); }, withoutEngineLock },
    UnguardedUse { "heldNote", Held::none, [] (AppSettings& s) { s.engine.holdNote (60, -1); }, withoutEngineLock },
    UnguardedUse { "currentPattern", Held::none, [] (AppSettings& s) { s.engine.setCurrentPatternIndex (1, true); }, withoutEngineLock },
    UnguardedUse { "triggerKey", Held::none, [] (AppSettings& s) { s.song.triggers[0]->setNote (36); }, withoutSongLock },
    UnguardedUse { "triggerKeyUnderTheEngineLockAlone", Held::engineLock,
                   [] (AppSettings& s) { s.song.triggers[0]->setNote (36); }, withoutSongLock },
    UnguardedUse { "holdMode", Held::none, [] (AppSettings& s) { s.song.setHoldMode (true); }, withoutEngineLock },
    UnguardedUse { "undo", Held::none, [] (AppSettings& s) { s.song.undo(); }, withoutSongLock },
    UnguardedUse { "patternRemovedUnderTheSongLockAlone", Held::songLock,
                   [] (AppSettings& s)
                   {
                       auto change = s.song.prepareRemoval (1);
                       s.song.applyChange (change);
                   }, withoutEngineLock },
    UnguardedUse { "songLockTakenUnderTheEngineLock", Held::engineLock,
                   [] (AppSettings& s) { const AppSettings::SongLock lock (s); }, "was taken while holding the engine lock" },
    UnguardedUse { "currentPatternRead", Held::none, [] (AppSettings& s) { s.engine.getCurrentPattern(); }, readWithoutLock },
    UnguardedUse { "patternLookedUpById", Held::none, [] (AppSettings& s) { s.song.indexOfPatternWithId ("id"); }, readWithoutLock }),
    [] (const testing::TestParamInfo<UnguardedUse>& testCase) { return std::string (testCase.param.what); });

// What the rule lets through: a read under either lock, and a setting that host parameters write
// under the engine lock alone, as they do on the audio thread.
TEST_F (SongModelTest, readsUnderEitherLockAndParameterSettingsUnderTheEngineLockAlonePass)
{
    {
        const AppSettings::SongLock lock (*settings);
        EXPECT_NE (settings->engine.getCurrentPattern(), nullptr);
    }

    const CheckedLock::ScopedLockType lock (settings->engine.engineLock);
    EXPECT_NE (settings->engine.getCurrentPattern(), nullptr);
    settings->engine.getCurrentPattern()->setNotePriority (2);
    settings->song.setHoldMode (true);
    EXPECT_EQ (settings->engine.getCurrentPattern()->notePriority.load(), 2);
}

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
