#pragma once

#include "TableTestSupport.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include "editor/ZelkAudioProcessorEditor.h"

/** A processor whose settings file asks for no OpenGL and no update check, unless told; its
    editor opens as a host opens it, through createEditor. */
struct EditorRig
{
    explicit EditorRig (bool openGL = false, std::function<void (AppSettings&)> prepareSettings = {})
    {
        {
            AppSettings file;
            file.openGL = openGL;
            file.checkForUpdates = false;

            if (prepareSettings)
                prepareSettings (file);

            file.save();
        }

        processor = std::make_unique<ZelkAudioProcessor>();
    }

    ZelkAudioProcessorEditor& open()
    {
        editor.reset (static_cast<ZelkAudioProcessorEditor*> (processor->createEditor()));
        return *editor;
    }

    /** The editor at this size. */
    ZelkAudioProcessorEditor& open (int width, int height)
    {
        auto& opened = open();
        opened.setSize (width, height);
        return opened;
    }

    AppSettings& settings()    { return processor->getAppSettings(); }

    ScopedTemporaryHome home;
    std::unique_ptr<ZelkAudioProcessor> processor;
    std::unique_ptr<ZelkAudioProcessorEditor> editor;
};

/** The left mouse button as the window system delivers it to the editor's window: through the
    peer, at positions given in editor coordinates (outside the editor too). */
struct EditorMouse
{
    EditorMouse (OnDesktop& desktopToUse, juce::Component& editorToUse)
        : desktop (desktopToUse), editor (editorToUse)
    {
    }

    void press (juce::Point<int> at)      { send (at, juce::ModifierKeys::leftButtonModifier); }
    void dragTo (juce::Point<int> at)     { send (at, juce::ModifierKeys::leftButtonModifier); }
    void release (juce::Point<int> at)    { send (at, {}); }

    void click (juce::Point<int> at)
    {
        press (at);
        release (at);
        // Clicks far apart in time, so no two count as a double click.
        time += 1000;
    }

    /** The centre of a child, in editor coordinates. */
    juce::Point<int> centreOf (const juce::Component& child) const
    {
        return editor.getLocalPoint (&child, child.getLocalBounds().getCentre());
    }

private:
    void send (juce::Point<int> at, juce::ModifierKeys buttons)
    {
        sendMouseEvent (desktop.window, desktop.window.getLocalPoint (&editor, at).toFloat(), buttons, time += 10);
        juce::ModifierKeys::currentModifiers = {};
    }

    OnDesktop& desktop;
    juce::Component& editor;
    juce::int64 time = juce::Time::currentTimeMillis();
};
