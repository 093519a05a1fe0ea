// How long the editor's actions hold the engine lock, which the audio thread then waits for: the
// pattern box fill, the current pattern's name, the grid paint, each pattern key command and the
// menus built from the model, for the demo song, 128 and 2048 full patterns. The editor shows in a
// window of the display, and each action runs as a user starts it (a key through the window to
// the focused grid) followed by the refresh tick that shows its result.

#include "BenchEditor.h"
#include "LockHoldTimer.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <vector>

namespace
{
    /** An action of the user and what puts the song back afterwards, untimed. */
    struct Action
    {
        std::function<void (BenchEditor&)> work;
        std::function<void (BenchEditor&)> restore = [] (BenchEditor&) {};
    };

    juce::KeyPress key (int code, int modifiers = 0)
    {
        return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0);
    }

    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
    constexpr int ctrlShiftAlt = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier
                               | juce::ModifierKeys::altModifier;

    int f (int n)    { return juce::KeyPress::F1Key + n - 1; }

    /** The key, then the refresh tick that shows what it changed. */
    Action keyCommand (juce::KeyPress pressed, std::function<void (BenchEditor&)> restore = [] (BenchEditor&) {})
    {
        return { [pressed] (BenchEditor& e) { e.type (pressed); e.tick(); }, std::move (restore) };
    }

    void removeAddedPattern (BenchEditor& e)
    {
        e.settings().deleteCurrentPattern();
        e.tick();
    }

    void restoreRemovedPattern (BenchEditor& e)
    {
        e.settings().addNewPattern (true);
        e.tick();
    }

    /** "OK" in the question that the key asked, as its prompt answers it, then the tick. */
    Action confirmed (bool (ZelkAudioProcessorEditor::*answer) (int, const juce::String&),
                      std::function<void (BenchEditor&)> restore)
    {
        return { [answer] (BenchEditor& e) { ((*e.editor).*answer) (0, e.currentPatternId()); e.tick(); }, std::move (restore) };
    }

    Action renamed()
    {
        return { [] (BenchEditor& e)
                 {
                     juce::TextEditor field;
                     field.setText ("Renamed", false);
                     e.editor->applyPatternRename (0, e.currentPatternId(), field);
                     e.tick();
                 } };
    }

    Action menu (PopupMenuExtended (ZelkAudioProcessorEditor::*create)())
    {
        return { [create] (BenchEditor& e) { benchmark::DoNotOptimize (((*e.editor).*create)().menu.getNumItems()); } };
    }

    Action patternBoxFill()
    {
        return { [] (BenchEditor& e) { e.editor->updatePatternComboBox(); } };
    }

    Action currentPatternName()
    {
        return { [] (BenchEditor& e)
                 {
                     e.settings().uiSync.raise (UiSync::currentPatternChanged);
                     e.editor->refreshFromModel();
                 } };
    }

    /** The editor painted from the top down over the grid's area, as the window system has it
        painted (the window's own repaints wait for the server to take the previous image). */
    Action gridPaint()
    {
        return { [] (BenchEditor& e)
                 {
                     auto& table = e.editor->patternComponent.table;
                     const auto area = e.editor->getLocalArea (&table, table.getLocalBounds());
                     benchmark::DoNotOptimize (e.editor->createComponentSnapshot (area).getWidth());
                 } };
    }

    /** The ASSIGN page shown with the pattern cells of all 16 triggers selected, then the key
        and the tick. */
    Action assignKey (juce::KeyPress pressed, std::function<void (BenchEditor&)> restore = [] (BenchEditor&) {})
    {
        return { [pressed] (BenchEditor& e)
                 {
                     auto& source = e.editor->assignComponent.assignSource;

                     if (e.editor->tabs.getCurrentTabIndex() != 1)
                     {
                         e.editor->tabs.setCurrentTabIndex (1);
                         e.tick();
                     }

                     source.selectRange (AssignSource::patternColumn, AssignSource::maxTriggers - 1, AssignSource::patternColumn, 0);
                     e.type (pressed);
                     e.tick();
                 }, std::move (restore) };
    }

    /** The ASSIGN page's held keys and patterns of all 16 triggers copied and pasted back over
        themselves, then the tick. */
    Action assignCopyAndPaste()
    {
        return { [] (BenchEditor& e)
                 {
                     if (e.editor->tabs.getCurrentTabIndex() != 1)
                     {
                         e.editor->tabs.setCurrentTabIndex (1);
                         e.tick();
                     }

                     e.editor->assignComponent.assignSource.selectRange (AssignSource::heldKeysColumn, 0, AssignSource::patternColumn,
                                                                         AssignSource::maxTriggers - 1);
                     e.type (juce::KeyPress ('c', juce::ModifierKeys::ctrlModifier, 'c'));
                     e.type (juce::KeyPress ('v', juce::ModifierKeys::ctrlModifier, 'v'));
                     e.tick();
                 }, [] (BenchEditor&) {} };
    }

    /** Reports the longest hold of one action: the median over the iterations and the largest
        seen, and the most takes of the lock that one action made. */
    void editorLockHold (benchmark::State& state, SongKind kind, const Action& action)
    {
        BenchEditor shown (kind);
        const auto* lock = &shown.settings().engine.engineLock;
        std::vector<double> holds;
        auto takes = 0;

        for (auto _ : state)
        {
            const auto seen = LockHoldTimer::during (lock, [&] { action.work (shown); });
            holds.push_back (seen.longest.count());
            takes = std::max (takes, seen.takes);

            state.PauseTiming();
            action.restore (shown);
            state.ResumeTiming();
        }

        std::sort (holds.begin(), holds.end());
        state.counters["hold_us"] = holds[holds.size() / 2];
        state.counters["hold_max_us"] = holds.back();
        state.counters["takes"] = takes;
    }

    /** An editor opening, which fills the pattern box for the first time with its storage still
        cold. */
    void openEditorLockHold (benchmark::State& state, SongKind kind)
    {
        BenchEditor::writeSettingsFile();
        ZelkAudioProcessor processor;
        BenchEditor::loadSong (processor.getAppSettings(), kind);
        const auto* lock = &processor.getAppSettings().engine.engineLock;
        std::vector<double> holds;
        auto takes = 0;

        for (auto _ : state)
        {
            std::unique_ptr<ZelkAudioProcessorEditor> editor;
            const auto seen = LockHoldTimer::during (lock, [&]
            {
                editor.reset (static_cast<ZelkAudioProcessorEditor*> (processor.createEditor()));
            });

            holds.push_back (seen.longest.count());
            takes = std::max (takes, seen.takes);

            state.PauseTiming();
            editor = nullptr;
            state.ResumeTiming();
        }

        std::sort (holds.begin(), holds.end());
        state.counters["hold_us"] = holds[holds.size() / 2];
        state.counters["hold_max_us"] = holds.back();
        state.counters["takes"] = takes;
    }

    struct Named
    {
        const char* name;
        Action action;
    };

    const std::vector<Named>& actions()
    {
        static const std::vector<Named> list {
            { "patternBoxFill", patternBoxFill() },
            { "currentPatternName", currentPatternName() },
            { "gridPaint", gridPaint() },
            { "newPattern", keyCommand (key (juce::KeyPress::insertKey, ctrl), removeAddedPattern) },
            { "rename", renamed() },
            { "copy", keyCommand (key (f (4), ctrl)) },
            { "paste", keyCommand (key (f (5), ctrl)) },
            { "duplicate", keyCommand (key (f (6), ctrl), removeAddedPattern) },
            { "duplicateChained", keyCommand (key (f (7), ctrl), removeAddedPattern) },
            { "clearConfirmed", confirmed (&ZelkAudioProcessorEditor::clearCurrentPattern, [] (BenchEditor&) {}) },
            { "deleteConfirmed", confirmed (&ZelkAudioProcessorEditor::deleteCurrentPattern, restoreRemovedPattern) },
            { "chainToggle", keyCommand (key (f (10))) },
            { "previousPattern", keyCommand (key (juce::KeyPress::upKey, ctrl), [] (BenchEditor& e) { e.type (key (juce::KeyPress::downKey, ctrl)); e.tick(); }) },
            { "nextPattern", keyCommand (key (juce::KeyPress::downKey, ctrl), [] (BenchEditor& e) { e.type (key (juce::KeyPress::upKey, ctrl)); e.tick(); }) },
            { "moveUp", keyCommand (key (juce::KeyPress::upKey, ctrlShiftAlt), [] (BenchEditor& e) { e.type (key (juce::KeyPress::downKey, ctrlShiftAlt)); e.tick(); }) },
            { "moveDown", keyCommand (key (juce::KeyPress::downKey, ctrlShiftAlt), [] (BenchEditor& e) { e.type (key (juce::KeyPress::upKey, ctrlShiftAlt)); e.tick(); }) },
            { "clearHeldNotes", keyCommand (key (juce::KeyPress::escapeKey)) },
            { "restoreLastHeld", keyCommand (key (f (11))) },
            { "restoreLastPressed", keyCommand (key (f (12))) },
            { "assignPatternStep", assignKey (juce::KeyPress ('+', juce::ModifierKeys::shiftModifier, '+'),
                                              [] (BenchEditor& e) { e.type (juce::KeyPress ('-', {}, '-')); e.tick(); }) },
            { "assignSelectPattern", assignKey (key (juce::KeyPress::returnKey)) },
            { "assignCopyAndPaste", assignCopyAndPaste() },
            { "patternMenu", menu (&ZelkAudioProcessorEditor::createPatternMenu) },
            { "usedCcsMenu", menu (&ZelkAudioProcessorEditor::createUsedCcsMenu) },
        };

        return list;
    }

    /** Every action for every song, registered before the benchmarks run. */
    const bool registered = []
    {
        const std::pair<const char*, SongKind> songs[] = {
            { "Demo", SongKind::demo }, { "128", SongKind::full128 }, { "2048", SongKind::full2048 }
        };

        for (const auto& [songName, kind] : songs)
        {
            for (const auto& named : actions())
                benchmark::RegisterBenchmark ((juce::String ("editorLockHold/") + named.name + songName).toRawUTF8(),
                                              [kind = kind, &action = named.action] (benchmark::State& state) { editorLockHold (state, kind, action); })
                    ->Unit (benchmark::kMicrosecond)->Iterations (20);

            benchmark::RegisterBenchmark ((juce::String ("editorLockHold/openEditor") + songName).toRawUTF8(),
                                          [kind = kind] (benchmark::State& state) { openEditorLockHold (state, kind); })
                ->Unit (benchmark::kMicrosecond)->Iterations (10);
        }

        return true;
    }();
}
