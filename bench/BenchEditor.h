#pragma once

#include "unit/Workload.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include "editor/ZelkAudioProcessorEditor.h"
#include <memory>
#include <X11/Xlib.h>
#undef KeyPress   // Xlib's event number, not the framework's class

// An editor of a real processor shown in a window of the display (Xvfb will do), as the editor
// benchmarks measure it.

enum class SongKind { demo, full128, full2048, full16384 };

/** A processor with the song and its editor at the design size in a window of the display,
    the grid holding the keyboard focus; the middle pattern is current. */
struct BenchEditor
{
    explicit BenchEditor (SongKind kind)
    {
        writeSettingsFile();
        processor = std::make_unique<ZelkAudioProcessor>();
        loadSong (settings(), kind);

        {
            const AppSettings::ModelLock lock (settings());
            settings().engine.setCurrentPatternIndex (settings().song.getNumPatterns() / 2, true);
        }

        editor.reset (static_cast<ZelkAudioProcessorEditor*> (processor->createEditor()));
        editor->setSize (730, 530);
        window.addAndMakeVisible (*editor);
        window.setBounds (50, 50, 730, 530);
        XSetErrorHandler (ignoreXError);
        window.addToDesktop (0);
        window.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        tick();
    }

    ~BenchEditor()
    {
        window.removeFromDesktop();
        window.removeAllChildren();
        editor = nullptr;
    }

    AppSettings& settings()    { return processor->getAppSettings(); }
    void tick()                { editor->timerCallback (ZelkAudioProcessorEditor::refreshTimer); }

    /** The page of the tabs, with the tick that shows it. */
    void showPage (int index)
    {
        if (editor->tabs.getCurrentTabIndex() == index)
            return;

        editor->tabs.setCurrentTabIndex (index);
        tick();
    }

    /** The key through the window to the focused component, as the window system hands it. */
    void type (const juce::KeyPress& key)
    {
        juce::ModifierKeys::currentModifiers = key.getModifiers();
        window.getPeer()->handleKeyPress (key);
        juce::ModifierKeys::currentModifiers = {};
    }

    juce::String currentPatternId()
    {
        const AppSettings::SongLock lock (settings());
        return settings().engine.getCurrentPattern()->getId();
    }

    std::unique_ptr<ZelkAudioProcessor> processor;
    std::unique_ptr<ZelkAudioProcessorEditor> editor;
    juce::Component window;

    static void loadSong (AppSettings& model, SongKind kind)
    {
        if (kind == SongKind::demo)
            model.loadDemoSong();
        else
            makeFullSong (model, kind == SongKind::full128 ? 128 : kind == SongKind::full2048 ? 2048 : 16384);

        // A chord held and saved, so that the held-note keys and the menus have notes to show.
        const AppSettings::ModelLock lock (model);
        model.engine.setHeldNotes ({ 60, 64, 67 });
        model.engine.latchHeldNotes();
        model.engine.saveLatchedNotes();
    }

    /** A settings file that asks for no OpenGL and no update check. */
    static void writeSettingsFile()
    {
        AppSettings file;
        file.openGL = false;
        file.checkForUpdates = false;
        file.save();
    }

private:
    /** Without a window manager, the window-manager atoms the framework asks about do not exist,
        and Xlib's own handler would end the process on the error. */
    static int ignoreXError (Display*, XErrorEvent*)
    {
        return 0;
    }
};
