#include "RealtimeProbe.h"
#include "ui/ShownEditor.h"
#include "unit/Workload.h"

// What the editor does to the engine lock, which the audio thread waits for, in a song of 2048
// full patterns. A path that only reads the song holds the song lock and never takes the engine
// lock under it; one that also shows the engine's own lists (held notes, saved chords) copies them
// under the engine lock apart from its read of the song. A path that changes the model takes the
// engine lock for the change or the copy only: everything built for it (texts, menu items, new
// patterns, the new pattern list) is made before, and what it replaces is let go of after. A text
// built or freed for every pattern shows here as an allocation under the engine lock.

namespace
{
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto ctrlShiftAlt = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier
                            | juce::ModifierKeys::altModifier;
    constexpr int numPatterns = 2048;

    juce::KeyPress key (int code, int modifiers = 0)
    {
        return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0);
    }

    int f (int n)
    {
        return juce::KeyPress::F1Key + n - 1;
    }

    /** 2048 full patterns with the middle one current, a chord held, latched and saved, and the
        editor showing all of it. */
    void showLargeSong (ShownEditor& shown)
    {
        auto& settings = shown.settings();
        makeFullSong (settings, numPatterns);

        {
            const AppSettings::ModelLock lock (settings);
            settings.engine.setCurrentPatternIndex (numPatterns / 2, true);
            settings.engine.setHeldNotes ({ 60, 64, 67 });
            settings.engine.latchHeldNotes();
            settings.engine.saveLatchedNotes();
        }

        shown.tick();
        shown.tick();
    }

    /** The key through the window to the focused grid, then the refresh tick that shows what it
        changed. */
    std::function<void (ShownEditor&)> keyCommand (juce::KeyPress pressed)
    {
        return [pressed] (ShownEditor& shown)
        {
            EXPECT_TRUE (shown.type (pressed));
            shown.tick();
        };
    }

    /** The key asks; OK answers, and the tick shows the change. */
    std::function<void (ShownEditor&)> confirmedKeyCommand (juce::KeyPress pressed)
    {
        return [pressed] (ShownEditor& shown)
        {
            EXPECT_TRUE (shown.type (pressed));
            EXPECT_TRUE (shown.clickPromptButton ("OK"));
            shown.tick();
        };
    }

    void rename (ShownEditor& shown)
    {
        EXPECT_TRUE (shown.type (key (f (2), ctrl)));
        shown.typeText ("Bass");
        EXPECT_TRUE (shown.type (key (juce::KeyPress::returnKey)));
        shown.tick();
    }

    /** The key on the ASSIGN page, with the pattern cells of all its rows selected and the
        cursor on the last, then the tick. */
    void onAssignPage (ShownEditor& shown, juce::KeyPress pressed)
    {
        shown->tabs.setCurrentTabIndex (1);
        shown.tick();
        shown->assignComponent.assignSource.selectRange (AssignSource::patternColumn, AssignSource::maxTriggers - 1,
                                                         AssignSource::patternColumn, 0);
        EXPECT_TRUE (shown.type (pressed));
        shown.tick();
    }

    /** Copies the held keys and patterns of all the ASSIGN page's rows, with the cursor left on
        the first row's held keys, where a paste puts them back. */
    void copyEveryTrigger (ShownEditor& shown)
    {
        shown->tabs.setCurrentTabIndex (1);
        shown.tick();
        shown->assignComponent.assignSource.selectRange (AssignSource::heldKeysColumn, 0, AssignSource::patternColumn,
                                                         AssignSource::maxTriggers - 1);
        EXPECT_TRUE (shown.type (juce::KeyPress ('c', ctrl, 'c')));
    }

    /** As copyEveryTrigger, then Delete empties the first row's held keys, where the paste goes. */
    void copyEveryTriggerAndClearTheFirstHeldKeys (ShownEditor& shown)
    {
        copyEveryTrigger (shown);
        shown->assignComponent.assignSource.selectRange (AssignSource::heldKeysColumn, 0, AssignSource::heldKeysColumn, 0);
        EXPECT_TRUE (shown.type (juce::KeyPress (juce::KeyPress::deleteKey)));
    }

    void menu (ShownEditor& shown, PopupMenuExtended (ZelkAudioProcessorEditor::*create)())
    {
        EXPECT_GT (((*shown).*create)().menu.getNumItems(), 0);
    }

    /** The editor painted as the window system has it painted, from the editor down, over the
        grid's area or, when given, over one of its rows. */
    juce::Image paintGrid (ShownEditor& shown, std::optional<int> row)
    {
        auto& table = shown->patternComponent.table;
        const auto area = row.has_value() ? table.getRowPosition (*row, true) : table.getLocalBounds();
        return shown->createComponentSnapshot (shown->getLocalArea (&table, area));
    }

    /** The ASSIGN page, shown untimed before the watch starts. */
    void showAssignPage (ShownEditor& shown)
    {
        shown->tabs.setCurrentTabIndex (1);
        shown.tick();
    }

    /** The editor painted over the assign table, as the window system has it painted. */
    void paintAssignTable (ShownEditor& shown)
    {
        auto& table = shown->assignComponent.assignTable;
        shown->createComponentSnapshot (shown->getLocalArea (&table, table.getLocalBounds()));
    }

    /** What a path may do to the engine lock. */
    enum class Engine
    {
        /** Never takes it: the path only reads the song. */
        untouched,
        /** Reads the song and copies the engine's own lists, each under its own lock: never the
            engine lock while it holds the song lock (the refresh tick reads whether a chord was
            saved, for the drag button, and the held notes, for the slots). */
        apart,
        /** Takes it for a change of the model, inside the song lock. */
        taken
    };

    struct EditorPath
    {
        const char* name;
        Engine engine;
        std::function<void (ShownEditor&)> act;
        /** Done before the watch starts. */
        std::function<void (ShownEditor&)> prepare = [] (ShownEditor&) {};
    };

    /** A digit typed into the grid's cursor cell, then the tick. */
    void typeDigit (ShownEditor& shown)
    {
        shown->patternComponent.source.selectRange (PatternRow::velocityColumn, 2, PatternRow::velocityColumn, 2);
        EXPECT_TRUE (shown.type (juce::KeyPress ('7', {}, '7')));
        shown.tick();
    }

    /** The whole grid copied and pasted one row down, then the tick. */
    void pasteRange (ShownEditor& shown)
    {
        auto& source = shown->patternComponent.source;
        source.selectRange (PatternRow::firstNoteColumn, 0, PatternRow::ccColumn, 7);
        EXPECT_TRUE (shown.type (juce::KeyPress ('c', ctrl, 'c')));
        source.selectRange (PatternRow::firstNoteColumn, 1, PatternRow::firstNoteColumn, 1);
        EXPECT_TRUE (shown.type (juce::KeyPress ('v', ctrl, 'v')));
        shown.tick();
    }

    /** A cell changed and the change undone, then the tick. */
    void undoAnEdit (ShownEditor& shown)
    {
        shown->patternComponent.source.selectRange (PatternRow::velocityColumn, 3, PatternRow::velocityColumn, 3);
        EXPECT_TRUE (shown.type (juce::KeyPress ('5', {}, '5')));
        EXPECT_TRUE (shown.type (juce::KeyPress ('z', ctrl, 'z')));
        shown.tick();
    }

    void switchPages (ShownEditor& shown)
    {
        shown->tabs.setCurrentTabIndex (1);
        shown.tick();
        shown->tabs.setCurrentTabIndex (0);
        shown.tick();
    }

    /** The host resizes the window, which then repaints. */
    void resize (ShownEditor& shown)
    {
        shown->setSize (1460, 530);
        shown.tick();
        paintGrid (shown, {});
    }

    void PrintTo (const EditorPath& p, std::ostream* os)    { *os << p.name; }

    constexpr auto songOnly = Engine::untouched;
    constexpr auto readsApart = Engine::apart;
    constexpr auto engineToo = Engine::taken;

    const EditorPath editorPaths[] = {
        { "patternBoxFill", songOnly, [] (ShownEditor& s) { s->updatePatternComboBox(); } },
        { "patternBoxFillAfterTheSongGrew", songOnly, [] (ShownEditor& s) { s->updatePatternComboBox(); },
          [] (ShownEditor& s) { for (int i = 0; i < 100; ++i) s.settings().addNewPattern (false); } },
        { "currentPatternName", readsApart, [] (ShownEditor& s) { s.sync().raise (UiSync::currentPatternChanged); s.tick(); } },
        { "controlsRefresh", readsApart, [] (ShownEditor& s) { s.sync().raise (UiSync::controlsChanged); s.tick(); } },
        { "newPattern", engineToo, keyCommand (key (juce::KeyPress::insertKey, ctrl)) },
        { "rename", engineToo, rename },
        { "copy", engineToo, keyCommand (key (f (4), ctrl)) },
        { "paste", engineToo, keyCommand (key (f (5), ctrl)), [] (ShownEditor& s) { s.settings().copyCurrentPattern(); } },
        { "duplicate", engineToo, keyCommand (key (f (6), ctrl)) },
        { "duplicateAndChain", engineToo, keyCommand (key (f (7), ctrl)) },
        { "clear", engineToo, confirmedKeyCommand (key (f (3), ctrl)) },
        { "delete", engineToo, confirmedKeyCommand (key (juce::KeyPress::deleteKey, ctrl)) },
        { "chainToggle", engineToo, keyCommand (key (f (10))) },
        { "previousPattern", engineToo, keyCommand (key (juce::KeyPress::upKey, ctrl)) },
        { "nextPattern", engineToo, keyCommand (key (juce::KeyPress::downKey, ctrl)) },
        { "moveUp", engineToo, keyCommand (key (juce::KeyPress::upKey, ctrlShiftAlt)) },
        { "moveDown", engineToo, keyCommand (key (juce::KeyPress::downKey, ctrlShiftAlt)) },
        { "clearHeldNotes", engineToo, keyCommand (key (juce::KeyPress::escapeKey)) },
        { "restoreLastHeldNotes", engineToo, keyCommand (key (f (11))) },
        { "restoreLastPressedNotes", engineToo, keyCommand (key (f (12))) },
        { "typedDigit", engineToo, typeDigit },
        { "gridPasteRange", engineToo, pasteRange },
        { "undo", engineToo, undoAnEdit },
        { "assignPatternStep", engineToo, [] (ShownEditor& s) { onAssignPage (s, juce::KeyPress ('+', juce::ModifierKeys::shiftModifier, '+')); } },
        { "assignSelectPattern", engineToo, [] (ShownEditor& s) { onAssignPage (s, key (juce::KeyPress::returnKey)); } },
        { "assignPaste", engineToo, [] (ShownEditor& s) { EXPECT_TRUE (s.type (juce::KeyPress ('v', ctrl, 'v'))); s.tick(); }, copyEveryTrigger },
        { "assignPasteOverClearedHeldKeys", engineToo, [] (ShownEditor& s) { EXPECT_TRUE (s.type (juce::KeyPress ('v', ctrl, 'v'))); s.tick(); },
          copyEveryTriggerAndClearTheFirstHeldKeys },
        { "patternMenu", readsApart, [] (ShownEditor& s) { menu (s, &ZelkAudioProcessorEditor::createPatternMenu); } },
        { "usedCcsMenu", songOnly, [] (ShownEditor& s) { menu (s, &ZelkAudioProcessorEditor::createUsedCcsMenu); } },
        { "debugPanel", readsApart, [] (ShownEditor& s) { s.tick(); }, [] (ShownEditor& s) { s.settings().debugShowInfo = true; } },
        { "gridPaint", songOnly, [] (ShownEditor& s) { paintGrid (s, {}); } },
        { "assignPaint", songOnly, paintAssignTable, showAssignPage },
        { "pageSwitch", readsApart, switchPages },
        { "resize", readsApart, resize },
    };

    class EditorLockHolds : public testing::TestWithParam<EditorPath>
    {
    protected:
        EditorSettingsFile file;
        ShownEditor shown;
    };
}

TEST_P (EditorLockHolds, neitherAllocateNorFreeWhileTheLockIsHeld)
{
    const auto& path = GetParam();
    showLargeSong (shown);
    path.prepare (shown);

    const auto& settings = shown.settings();
    RealtimeProbe::arm (&settings.engine.engineLock, &settings.songLock);
    path.act (shown);
    const auto report = RealtimeProbe::disarm();
    const auto* const mutexesEnd = report.mutexes.begin() + (long) report.numMutexes;

    EXPECT_NE (std::find (report.mutexes.begin(), mutexesEnd, &settings.songLock), mutexesEnd) << "the path reads the song";
    EXPECT_GT (report.allocations, 0) << "the path did its work, outside the engine lock";

    if (path.engine == Engine::untouched)
    {
        EXPECT_EQ (report.takesOfWatchedMutex, 0) << "a reader of the song took the engine lock";
    }
    else if (path.engine == Engine::apart)
    {
        EXPECT_GT (report.takesOfWatchedMutex, 0) << "the path copied the engine's own lists";
        EXPECT_EQ (report.takesOfWatchedMutexInsideOuter, 0) << "a reader of the song took the engine lock under the song lock";
    }

    EXPECT_EQ (report.allocationsUnderWatchedMutex, 0);
    EXPECT_EQ (report.freesUnderWatchedMutex, 0);
}

INSTANTIATE_TEST_SUITE_P (Table, EditorLockHolds, testing::ValuesIn (editorPaths),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// A paint of the grid draws one pattern: the rows it shows are copied under one take of the song
// lock, so that a writer's change cannot land between two of its cells.
TEST (EditorGridPaint, takesTheLockOncePerPaint)
{
    EditorSettingsFile file;
    ShownEditor shown;
    showLargeSong (shown);

    for (const auto row : { std::optional<int>(), std::optional<int> (3) })
    {
        SCOPED_TRACE (row.has_value() ? "one row" : "the whole grid");
        RealtimeProbe::arm (&shown.settings().songLock);
        paintGrid (shown, row);
        EXPECT_EQ (RealtimeProbe::disarm().takesOfWatchedMutex, 1);
    }
}

// The zeros above are only worth something if the probe sees frees and takes of the mutex.
TEST (RealtimeProbeSees, freesAndTakesUnderTheWatchedMutex)
{
    juce::CriticalSection mutex;
    auto* memory = new int (1);

    RealtimeProbe::arm (&mutex);

    {
        const juce::ScopedLock outer (mutex);
        const juce::ScopedLock inner (mutex);
        delete memory;
    }

    {
        const juce::ScopedLock again (mutex);
    }

    const auto report = RealtimeProbe::disarm();
    EXPECT_EQ (report.takesOfWatchedMutex, 2);
    EXPECT_EQ (report.freesUnderWatchedMutex, 1);
}

// Nor the one above if the probe could not tell a take inside another mutex from one beside it.
TEST (RealtimeProbeSees, takesOfTheWatchedMutexInsideTheOuterOne)
{
    juce::CriticalSection outer, watched;
    RealtimeProbe::arm (&watched, &outer);

    {
        const juce::ScopedLock beside (watched);
    }

    {
        const juce::ScopedLock around (outer);
        const juce::ScopedLock inside (watched);
    }

    {
        const juce::ScopedLock after (watched);
    }

    const auto report = RealtimeProbe::disarm();
    EXPECT_EQ (report.takesOfWatchedMutex, 3);
    EXPECT_EQ (report.takesOfWatchedMutexInsideOuter, 1);
}
