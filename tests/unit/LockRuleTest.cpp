// The rule of the two locks, checked: in debug builds every change of the live song made without
// the song lock and the engine lock, every change of the held notes, the current pattern or a
// setting that host parameters write made without the engine lock, every read of the live song
// made without either lock (a copy of the whole song or its document without the song lock), and
// the song lock taken under the engine lock (the order that could deadlock) stops the program at
// once, naming the call; copies of the model built away from it change freely.

#include "SongTestFixture.h"
#include "core/model/SongCopy.h"
#include <functional>
#include <optional>

#if JUCE_DEBUG

namespace
{
    enum class Held { none, songLock, engineLock };

    /** Pointers into the live song looked up under the song lock and kept beyond it, as no reader
        may keep them: what a reader that skipped the lock would work with. */
    struct Kept
    {
        Pattern& first;
        Pattern& second;
        PatternRow& row;
        Trigger& trigger;
    };

    struct UnguardedUse
    {
        const char* what;
        Held held;
        std::function<void (AppSettings&, const Kept&)> use;
        /** What the stop prints: the call, then what it did without which lock. */
        const char* stop;
    };

    void PrintTo (const UnguardedUse& c, std::ostream* os)    { *os << c.what; }

    class UnguardedUses : public SongModelTest, public testing::WithParamInterface<UnguardedUse>
    {
    protected:
        UnguardedUses()
        {
            // The framework runs threads of its own: the child process starts afresh.
            GTEST_FLAG_SET (death_test_style, "threadsafe");
            makePatterns ({ false, false });
        }

        Kept keep()
        {
            const AppSettings::SongLock lock (*settings);
            return { *song.getPattern (0), *song.getPattern (1), *song.getPattern (0)->getRow (3), *song.getTrigger (0) };
        }

        void use (const UnguardedUse& c)
        {
            const auto kept = keep();
            std::optional<AppSettings::SongLock> songLock;
            std::optional<CheckedLock::ScopedLockType> engineLock;

            if (c.held == Held::songLock)
                songLock.emplace (*settings);
            else if (c.held == Held::engineLock)
                engineLock.emplace (settings->engine.engineLock);

            c.use (*settings, kept);
        }
    };

    void typeCellText (AppSettings&, const Kept& k)
    {
        k.row.setValueFromText ("5+7", PatternRow::firstNoteColumn);
    }

    void copyForAnExport (AppSettings& s, const Kept&)
    {
        SongCopy copy (s, SongCopy::Extent::wholeSong);
        copy.take();
    }

    void saveTheState (AppSettings& s, const Kept&)
    {
        juce::MemoryBlock state;
        s.song.writeDocument (state);
    }

    void writeTheLiveDocument (AppSettings& s, const Kept&)
    {
        s.song.createXml();
    }

    void renamePattern (AppSettings&, const Kept& k)
    {
        k.first.rename ("Bass");
    }
}

TEST_P (UnguardedUses, ofTheLiveModelStopADebugBuildNamingTheCall)
{
    EXPECT_DEATH (use (GetParam()), GetParam().stop);
}

INSTANTIATE_TEST_SUITE_P (Changes, UnguardedUses, testing::Values (
    UnguardedUse { "typedCellText", Held::none, typeCellText,
                   "NoteColumn::setFromText changed the live model without holding the song lock" },
    UnguardedUse { "typedCellTextUnderTheSongLockAlone", Held::songLock, typeCellText,
                   "NoteColumn::setFromText changed the live model without holding the engine lock" },
    UnguardedUse { "typedCellTextUnderTheEngineLockAlone", Held::engineLock, typeCellText,
                   "NoteColumn::setFromText changed the live model without holding the song lock" },
    UnguardedUse { "patternRenamed", Held::none, renamePattern,
                   "Pattern::rename changed the live model without holding the song lock" },
    UnguardedUse { "patternRenamedUnderTheSongLockAlone", Held::songLock, renamePattern,
                   "Pattern::rename changed the live model without holding the engine lock" },
    UnguardedUse { "patternSetting", Held::none, [] (AppSettings&, const Kept& k) { k.second.setSteps (4); },
                   "Pattern::setSteps changed the live model without holding the engine lock" },
    UnguardedUse { "patternSettingUnderTheSongLockAlone", Held::songLock,
                   [] (AppSettings&, const Kept& k) { k.first.setNotePriority (2); },
                   "Pattern::setNotePriority changed the live model without holding the engine lock" },
    UnguardedUse { "heldNote", Held::none, [] (AppSettings& s, const Kept&) { s.engine.holdNote (60, -1); },
                   "ArpEngine::holdNote changed the live model without holding the engine lock" },
    UnguardedUse { "currentPattern", Held::none, [] (AppSettings& s, const Kept&) { s.engine.setCurrentPatternIndex (1, true); },
                   "ArpEngine::setCurrentPatternIndex changed the live model without holding the engine lock" },
    UnguardedUse { "triggerKey", Held::none, [] (AppSettings&, const Kept& k) { k.trigger.setNote (36); },
                   "Trigger::setNote changed the live model without holding the song lock" },
    UnguardedUse { "triggerKeyUnderTheEngineLockAlone", Held::engineLock,
                   [] (AppSettings&, const Kept& k) { k.trigger.setNote (36); },
                   "Trigger::setNote changed the live model without holding the song lock" },
    UnguardedUse { "holdMode", Held::none, [] (AppSettings& s, const Kept&) { s.song.setHoldMode (true); },
                   "Song::setHoldMode changed the live model without holding the engine lock" },
    UnguardedUse { "undo", Held::none, [] (AppSettings& s, const Kept&) { s.song.undo(); },
                   "Song::undo changed the live model without holding the song lock" },
    UnguardedUse { "patternRemovedUnderTheSongLockAlone", Held::songLock,
                   [] (AppSettings& s, const Kept&)
                   {
                       auto change = s.song.prepareRemoval (1);
                       s.song.applyChange (change);
                   }, "Song::applyChange changed the live model without holding the engine lock" },
    UnguardedUse { "songLockTakenUnderTheEngineLock", Held::engineLock,
                   [] (AppSettings& s, const Kept&) { const AppSettings::SongLock lock (s); },
                   "AppSettings::SongLock was taken while holding the engine lock" }),
    [] (const testing::TestParamInfo<UnguardedUse>& testCase) { return std::string (testCase.param.what); });

INSTANTIATE_TEST_SUITE_P (Reads, UnguardedUses, testing::Values (
    UnguardedUse { "stateSave", Held::none, saveTheState,
                   "Song::writeDocument read the live song without holding the song lock" },
    // A save and a copy grow with the song, so the engine lock, which keeps the audio thread
    // waiting, is never the lock they are made under.
    UnguardedUse { "stateSaveUnderTheEngineLockAlone", Held::engineLock, saveTheState,
                   "Song::writeDocument read the live song without holding the song lock" },
    UnguardedUse { "exportCopy", Held::none, copyForAnExport,
                   "SongCopy::take read the live song without holding the song lock" },
    UnguardedUse { "exportCopyUnderTheEngineLockAlone", Held::engineLock, copyForAnExport,
                   "SongCopy::take read the live song without holding the song lock" },
    UnguardedUse { "liveDocument", Held::none, writeTheLiveDocument,
                   "Song::createXml read the live song without holding the song lock" },
    UnguardedUse { "liveDocumentUnderTheEngineLockAlone", Held::engineLock, writeTheLiveDocument,
                   "Song::createXml read the live song without holding the song lock" },
    UnguardedUse { "chainSteps", Held::none, [] (AppSettings& s, const Kept&) { s.song.getChainSteps (0); },
                   "Song::getChainSteps read the live song without holding the song lock" },
    UnguardedUse { "triggerLookedUpByKey", Held::none, [] (AppSettings& s, const Kept&) { s.song.findTriggerByNote (60); },
                   "Song::findTriggerByNote read the live song without holding the song lock" },
    UnguardedUse { "patternList", Held::none, [] (AppSettings& s, const Kept&) { s.song.getPatterns(); },
                   "Song::getPatterns read the live song without holding the song lock" },
    UnguardedUse { "triggerList", Held::none, [] (AppSettings& s, const Kept&) { s.song.getNumTriggers(); },
                   "Song::getNumTriggers read the live song without holding the song lock" },
    UnguardedUse { "currentPatternRead", Held::none, [] (AppSettings& s, const Kept&) { s.engine.getCurrentPattern(); },
                   "Song::getPattern read the live song without holding the song lock" },
    UnguardedUse { "patternLookedUpById", Held::none, [] (AppSettings& s, const Kept&) { s.song.indexOfPatternWithId ("id"); },
                   "Song::indexOfPatternWithId read the live song without holding the song lock" },
    UnguardedUse { "keptPatternsName", Held::none, [] (AppSettings&, const Kept& k) { k.first.getName(); },
                   "Pattern::getName read the live song without holding the song lock" },
    UnguardedUse { "keptPatternsRow", Held::none, [] (AppSettings&, const Kept& k) { k.first.getRow (3); },
                   "Pattern::getRow read the live song without holding the song lock" },
    UnguardedUse { "keptRowsVelocity", Held::none, [] (AppSettings&, const Kept& k) { k.row.getVelocity(); },
                   "PatternRow::getVelocity read the live song without holding the song lock" },
    UnguardedUse { "keptRowsCell", Held::none, [] (AppSettings&, const Kept& k) { k.row.getCells(); },
                   "PatternRow::getCells read the live song without holding the song lock" },
    UnguardedUse { "keptTriggersChord", Held::none, [] (AppSettings&, const Kept& k) { k.trigger.getHeldNotes(); },
                   "Trigger::getHeldNotes read the live song without holding the song lock" }),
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
    EXPECT_EQ (settings->engine.getCurrentPattern()->getNotePriority(), 2);
    EXPECT_EQ (settings->song.getChainSteps (0), 16);
    EXPECT_EQ (settings->song.findTriggerByNote (60), nullptr);
}

TEST_F (SongModelTest, copiesBuiltAwayFromTheLiveModelChangeWithoutTheLock)
{
    SongCopy copy (*settings, SongCopy::Extent::wholeSong);
    underLock ([&copy] { copy.take(); });
    copy.song.getPattern (0)->getRow (0)->setValueFromText ("2", PatternRow::firstNoteColumn);
    copy.song.getPattern (0)->setSteps (3);
    copy.song.getTrigger (0)->setNote (40);
    copy.song.setHoldMode (true);

    // A pattern of the live song that is not in its list: one being built, a clipboard.
    auto loose = std::make_unique<Pattern> (song);
    loose->reset (true);
    loose->setSteps (9);
    loose->rename ("Loose");

    ArpEngine offline (*settings, copy.song);
    offline.holdNote (60, -1);
    offline.setCurrentPatternIndex (0, false);

    EXPECT_EQ (copy.song.getPattern (0)->getRow (0)->getCell (0).getNoteIndex(), 2);
    EXPECT_EQ (loose->getSteps(), 9);
    EXPECT_EQ (loose->getName(), "Loose");
    EXPECT_TRUE (offline.containsHeldNote (60));
    EXPECT_FALSE (song.holdMode.load());
    const AppSettings::SongLock lock (*settings);
    EXPECT_EQ (current().getRow (0)->getCell (0).getNoteIndex(), 0);
    EXPECT_TRUE (song.undoHistory.isEmpty());
}

#endif
