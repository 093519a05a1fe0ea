#include "RealtimeProbe.h"
#include "ui/ShownEditor.h"
#include "unit/Workload.h"

// What the editor does while the audio thread waits for the engine lock, in a song of 2048 full
// patterns: each hold only copies plain values (names shared, not duplicated; flags, indexes) in
// one pass, and everything built from them (texts, menu items, new patterns) is made after the
// release. A text built for every pattern under the lock allocates at each one, so with this many
// patterns a hold that builds anything shows here.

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

    struct EditorPath
    {
        const char* name;
        std::function<void (ShownEditor&)> act;
        /** Done before the watch starts. */
        std::function<void (ShownEditor&)> prepare = [] (ShownEditor&) {};
    };

    void PrintTo (const EditorPath& p, std::ostream* os)    { *os << p.name; }

    const EditorPath editorPaths[] = {
        { "patternBoxFill", [] (ShownEditor& s) { s->updatePatternComboBox(); } },
        { "patternBoxFillAfterTheSongGrew", [] (ShownEditor& s) { s->updatePatternComboBox(); },
          [] (ShownEditor& s) { for (int i = 0; i < 100; ++i) s.settings().addNewPattern (false); } },
        { "currentPatternName", [] (ShownEditor& s) { s.sync().raise (UiSync::currentPatternChanged); s.tick(); } },
        { "controlsRefresh", [] (ShownEditor& s) { s.sync().raise (UiSync::controlsChanged); s.tick(); } },
        { "newPattern", keyCommand (key (juce::KeyPress::insertKey, ctrl)) },
        { "rename", rename },
        { "copy", keyCommand (key (f (4), ctrl)) },
        { "paste", keyCommand (key (f (5), ctrl)), [] (ShownEditor& s) { s.settings().copyCurrentPattern(); } },
        { "duplicate", keyCommand (key (f (6), ctrl)) },
        { "duplicateAndChain", keyCommand (key (f (7), ctrl)) },
        { "clear", confirmedKeyCommand (key (f (3), ctrl)) },
        { "delete", confirmedKeyCommand (key (juce::KeyPress::deleteKey, ctrl)) },
        { "chainToggle", keyCommand (key (f (10))) },
        { "previousPattern", keyCommand (key (juce::KeyPress::upKey, ctrl)) },
        { "nextPattern", keyCommand (key (juce::KeyPress::downKey, ctrl)) },
        { "moveUp", keyCommand (key (juce::KeyPress::upKey, ctrlShiftAlt)) },
        { "moveDown", keyCommand (key (juce::KeyPress::downKey, ctrlShiftAlt)) },
        { "clearHeldNotes", keyCommand (key (juce::KeyPress::escapeKey)) },
        { "restoreLastHeldNotes", keyCommand (key (f (11))) },
        { "restoreLastPressedNotes", keyCommand (key (f (12))) },
        { "assignPatternStep", [] (ShownEditor& s) { onAssignPage (s, juce::KeyPress ('+', juce::ModifierKeys::shiftModifier, '+')); } },
        { "assignSelectPattern", [] (ShownEditor& s) { onAssignPage (s, key (juce::KeyPress::returnKey)); } },
        { "assignPaste", [] (ShownEditor& s) { EXPECT_TRUE (s.type (juce::KeyPress ('v', ctrl, 'v'))); s.tick(); }, copyEveryTrigger },
        { "patternMenu", [] (ShownEditor& s) { menu (s, &ZelkAudioProcessorEditor::createPatternMenu); } },
        { "usedCcsMenu", [] (ShownEditor& s) { menu (s, &ZelkAudioProcessorEditor::createUsedCcsMenu); } },
        { "debugPanel", [] (ShownEditor& s) { s.tick(); }, [] (ShownEditor& s) { s.settings().debugShowInfo = true; } },
        { "gridPaint", [] (ShownEditor& s) { paintGrid (s, {}); } },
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

    RealtimeProbe::arm (&shown.settings().engine.engineLock);
    path.act (shown);
    const auto report = RealtimeProbe::disarm();

    EXPECT_GT (report.takesOfWatchedMutex, 0) << "the path reads the model";
    EXPECT_GT (report.allocations, 0) << "the path did its work, outside the lock";
    EXPECT_EQ (report.allocationsUnderWatchedMutex, 0);
    EXPECT_EQ (report.freesUnderWatchedMutex, 0);
}

INSTANTIATE_TEST_SUITE_P (Table, EditorLockHolds, testing::ValuesIn (editorPaths),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// A paint of the grid draws one pattern: the rows it shows are copied under one take of the lock,
// so a chain step of the audio thread cannot land between two of its cells.
TEST (EditorGridPaint, takesTheLockOncePerPaint)
{
    EditorSettingsFile file;
    ShownEditor shown;
    showLargeSong (shown);

    for (const auto row : { std::optional<int>(), std::optional<int> (3) })
    {
        SCOPED_TRACE (row.has_value() ? "one row" : "the whole grid");
        RealtimeProbe::arm (&shown.settings().engine.engineLock);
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
