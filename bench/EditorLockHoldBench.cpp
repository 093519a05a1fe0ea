// How long the editor's actions hold the engine lock, which the audio thread then waits for: the
// pattern box fill, the refresh ticks, the grid paint, each pattern key command, edits, undo and
// redo, page switches, a resize and the menus built from the model, for the demo song, 128, 2048
// and 16,384 full patterns, warm (the action again and again) and cold (the process's memory
// pushed out of the caches first, as a host's is when the user comes back to the plug-in). The
// editor shows in a window of the display, and each action runs as a user starts it (a key
// through the window to the focused component) followed by the refresh tick that shows its result.

#include "BenchEditor.h"
#include "ColdMemory.h"
#include "HoldStats.h"
#include <benchmark/benchmark.h>
#include <map>
#include <vector>

namespace
{
    constexpr int patternPage = 0, assignPage = 1;

    /** An action of the user and what puts the song back afterwards, untimed. */
    struct Action
    {
        std::function<void (BenchEditor&)> work;
        std::function<void (BenchEditor&)> restore = [] (BenchEditor&) {};
        /** What the action needs done before it, untimed. */
        std::function<void (BenchEditor&)> prepare = [] (BenchEditor&) {};
        /** The page the action is made on, shown before it, untimed. */
        int page = patternPage;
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
                     e.editor->assignComponent.assignSource.selectRange (AssignSource::patternColumn, AssignSource::maxTriggers - 1, AssignSource::patternColumn, 0);
                     e.type (pressed);
                     e.tick();
                 }, std::move (restore), [] (BenchEditor&) {}, assignPage };
    }

    /** The ASSIGN page's held keys and patterns of all 16 triggers copied and pasted back over
        themselves, then the tick. */
    Action assignCopyAndPaste()
    {
        return { [] (BenchEditor& e)
                 {
                     e.editor->assignComponent.assignSource.selectRange (AssignSource::heldKeysColumn, 0, AssignSource::patternColumn,
                                                                         AssignSource::maxTriggers - 1);
                     e.type (juce::KeyPress ('c', juce::ModifierKeys::ctrlModifier, 'c'));
                     e.type (juce::KeyPress ('v', juce::ModifierKeys::ctrlModifier, 'v'));
                     e.tick();
                 }, [] (BenchEditor&) {}, [] (BenchEditor&) {}, assignPage };
    }

    /** A tick after the host changed a parameter, which refreshes the controls. */
    Action controlsRefresh()
    {
        return { [] (BenchEditor& e)
                 {
                     e.settings().uiSync.raise (UiSync::controlsChanged);
                     e.tick();
                 } };
    }

    /** A digit typed into a velocity cell of the grid, then the tick. */
    Action typedDigit()
    {
        return { [] (BenchEditor& e)
                 {
                     e.editor->patternComponent.source.selectRange (PatternRow::velocityColumn, 2, PatternRow::velocityColumn, 2);
                     e.type (juce::KeyPress ('7', {}, '7'));
                     e.tick();
                 } };
    }

    /** Eight rows of the grid copied and pasted one row down, then the tick. */
    Action gridPasteRange()
    {
        return { [] (BenchEditor& e)
                 {
                     auto& source = e.editor->patternComponent.source;
                     source.selectRange (PatternRow::firstNoteColumn, 0, PatternRow::ccColumn, 7);
                     e.type (juce::KeyPress ('c', ctrl, 'c'));
                     source.selectRange (PatternRow::firstNoteColumn, 1, PatternRow::firstNoteColumn, 1);
                     e.type (juce::KeyPress ('v', ctrl, 'v'));
                     e.tick();
                 }, [] (BenchEditor& e) { e.type (juce::KeyPress ('z', ctrl, 'z')); e.tick(); } };
    }

    void editACell (BenchEditor& e)
    {
        e.editor->patternComponent.source.selectRange (PatternRow::velocityColumn, 3, PatternRow::velocityColumn, 3);
        e.type (juce::KeyPress ('5', {}, '5'));
    }

    /** Ctrl + Z after a cell's edit, then the tick; the edit is made untimed. */
    Action undo()
    {
        return { [] (BenchEditor& e) { e.type (juce::KeyPress ('z', ctrl, 'z')); e.tick(); },
                 [] (BenchEditor&) {},
                 [] (BenchEditor& e) { editACell (e); e.tick(); } };
    }

    /** Ctrl + Y after an undone edit, then the tick. */
    Action redo()
    {
        return { [] (BenchEditor& e) { e.type (juce::KeyPress ('y', ctrl, 'y')); e.tick(); },
                 [] (BenchEditor&) {},
                 [] (BenchEditor& e)
                 {
                     editACell (e);
                     e.type (juce::KeyPress ('z', ctrl, 'z'));
                     e.tick();
                 } };
    }

    /** The ASSIGN page shown and the PATTERN page shown again, each with its tick. */
    Action pageSwitch()
    {
        return { [] (BenchEditor& e)
                 {
                     e.editor->tabs.setCurrentTabIndex (1);
                     e.tick();
                     e.editor->tabs.setCurrentTabIndex (0);
                     e.tick();
                 } };
    }

    /** The host makes the window twice as wide, and it repaints; put back untimed. */
    Action resize()
    {
        return { [] (BenchEditor& e)
                 {
                     e.editor->setSize (1460, 530);
                     e.tick();
                     benchmark::DoNotOptimize (e.editor->createComponentSnapshot (e.editor->getLocalBounds()).getWidth());
                 },
                 [] (BenchEditor& e) { e.editor->setSize (730, 530); e.tick(); } };
    }

    /** The editor of one song, kept while the benchmarks of that song run (a large song takes
        seconds to make). The framework deletes it as it shuts down, in the reverse order of
        creation: it is registered after its editor has started the framework's timer thread,
        so that it goes first. */
    struct KeptEditor : private juce::DeletedAtShutdown
    {
        KeptEditor (std::unique_ptr<BenchEditor> e, SongKind k) : shown (std::move (e)), kind (k) {}

        std::unique_ptr<BenchEditor> shown;
        SongKind kind;
    };

    BenchEditor& shownEditor (SongKind kind)
    {
        static KeptEditor* kept = nullptr;

        if (kept == nullptr || kept->kind != kind)
        {
            delete kept;
            kept = nullptr;
            kept = new KeptEditor (std::make_unique<BenchEditor> (kind), kind);
        }

        return *kept->shown;
    }

    /** The longest hold of one action in each run, warm or with the memory made cold first. */
    void editorLockHold (benchmark::State& state, SongKind kind, const Action& action, bool cold)
    {
        auto& shown = shownEditor (kind);
        const auto* lock = &shown.settings().engine.engineLock;
        HoldStats stats;

        for (auto _ : state)
        {
            state.PauseTiming();
            shown.showPage (action.page);
            action.prepare (shown);

            if (cold)
                makeMemoryCold();

            state.ResumeTiming();

            stats.add (LockHoldTimer::during (lock, [&] { action.work (shown); }));

            state.PauseTiming();
            action.restore (shown);
            state.ResumeTiming();
        }

        stats.report (state);
    }

    /** An editor opening, which fills the pattern box for the first time, with the process's
        memory made cold first. */
    void openEditorLockHold (benchmark::State& state, SongKind kind)
    {
        BenchEditor::writeSettingsFile();
        ZelkAudioProcessor processor;
        BenchEditor::loadSong (processor.getAppSettings(), kind);
        const auto* lock = &processor.getAppSettings().engine.engineLock;
        HoldStats stats;

        for (auto _ : state)
        {
            state.PauseTiming();
            makeMemoryCold();
            state.ResumeTiming();

            std::unique_ptr<ZelkAudioProcessorEditor> editor;
            stats.add (LockHoldTimer::during (lock, [&]
            {
                editor.reset (static_cast<ZelkAudioProcessorEditor*> (processor.createEditor()));
            }));

            state.PauseTiming();
            editor = nullptr;
            state.ResumeTiming();
        }

        stats.report (state);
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
            { "controlsRefresh", controlsRefresh() },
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
            { "typedDigit", typedDigit() },
            { "gridPasteRange", gridPasteRange() },
            { "undo", undo() },
            { "redo", redo() },
            { "pageSwitch", pageSwitch() },
            { "resize", resize() },
            { "assignPatternStep", assignKey (juce::KeyPress ('+', juce::ModifierKeys::shiftModifier, '+'),
                                              [] (BenchEditor& e) { e.type (juce::KeyPress ('-', {}, '-')); e.tick(); }) },
            { "assignSelectPattern", assignKey (key (juce::KeyPress::returnKey)) },
            { "assignCopyAndPaste", assignCopyAndPaste() },
            { "patternMenu", menu (&ZelkAudioProcessorEditor::createPatternMenu) },
            { "usedCcsMenu", menu (&ZelkAudioProcessorEditor::createUsedCcsMenu) },
        };

        return list;
    }

    /** Every action for every song, warm and cold, registered before the benchmarks run. */
    const bool registered = []
    {
        const std::pair<const char*, SongKind> songs[] = {
            { "Demo", SongKind::demo }, { "128", SongKind::full128 }, { "2048", SongKind::full2048 }, { "16384", SongKind::full16384 }
        };

        for (const auto& [songName, kind] : songs)
        {
            for (const auto cold : { false, true })
                for (const auto& named : actions())
                    benchmark::RegisterBenchmark ((juce::String ("editorLockHold/") + (cold ? "cold/" : "warm/") + named.name + songName).toRawUTF8(),
                                                  [kind = kind, &action = named.action, cold] (benchmark::State& state)
                                                  { editorLockHold (state, kind, action, cold); })
                        ->Unit (benchmark::kMicrosecond)->Iterations (cold ? 10 : 20);

            benchmark::RegisterBenchmark ((juce::String ("editorLockHold/cold/openEditor") + songName).toRawUTF8(),
                                          [kind = kind] (benchmark::State& state) { openEditorLockHold (state, kind); })
                ->Unit (benchmark::kMicrosecond)->Iterations (10);
        }

        return true;
    }();
}
