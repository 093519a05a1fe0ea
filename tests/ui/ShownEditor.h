#pragma once

#include "TableTestSupport.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include "editor/ZelkAudioProcessorEditor.h"

// Editors of real processors, shown on the desktop as a host shows them, worked as a user works
// them: keys through the window to the focused grid, clicks at the buttons' places, and the
// editor's timers called one tick at a time, so every test acts synchronously.

/** A home of its own with a settings file that asks for no OpenGL and no update check; every
    processor built while it lives shares that file. */
struct EditorSettingsFile
{
    explicit EditorSettingsFile (const std::function<void (AppSettings&)>& prepare = {})
    {
        AppSettings file;
        file.openGL = false;
        file.checkForUpdates = false;

        if (prepare)
            prepare (file);

        file.save();

        // Written a while ago: the file keeps the time of its last write in whole seconds, and a
        // save made by a test must be newer than what the instances loaded.
        home.getSettingsFile().setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (10));
    }

    ScopedTemporaryHome home;
};

/** A processor and its editor at the design size in a window of the display; the first refresh
    tick has run, so the grid holds the keyboard focus. */
struct ShownEditor
{
    ShownEditor()
        : processor (std::make_unique<ZelkAudioProcessor>()),
          editor (openEditor (*processor)),
          desktop (*editor)
    {
        tick();
    }

    AppSettings& settings()    { return processor->getAppSettings(); }
    UiSync& sync()             { return settings().uiSync; }
    ZelkAudioProcessorEditor& operator*()     { return *editor; }
    ZelkAudioProcessorEditor* operator->()    { return editor.get(); }

    /** One tick of the 25 ms refresh timer. */
    void tick()     { editor->timerCallback (ZelkAudioProcessorEditor::refreshTimer); }
    /** One tick of the 2 s settings watch. */
    void watch()    { editor->timerCallback (ZelkAudioProcessorEditor::settingsWatchTimer); }

    /** The key through the window to the focused component, as the window system hands it. */
    bool type (const juce::KeyPress& key)    { return typeKey (desktop, key); }

    /** Typed text, character by character. */
    void typeText (const juce::String& text)
    {
        for (auto c : text)
            type (juce::KeyPress ((int) c, {}, c));
    }

    /** The prompt's shown button with the name, null when it is not shown. */
    juce::Button* promptButton (const juce::String& name)
    {
        for (auto* child : editor->prompt.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == name)
                return button;

        return nullptr;
    }

    /** A click in the middle of the prompt's button with the name; false when it is not shown. */
    bool clickPromptButton (const juce::String& name)
    {
        auto* button = promptButton (name);

        if (button == nullptr)
            return false;

        Mouse (desktop).click (*button, button->getLocalBounds().getCentre());
        return true;
    }

    std::unique_ptr<ZelkAudioProcessor> processor;
    std::unique_ptr<ZelkAudioProcessorEditor> editor;
    OnDesktop desktop;

private:
    static std::unique_ptr<ZelkAudioProcessorEditor> openEditor (ZelkAudioProcessor& owner)
    {
        std::unique_ptr<ZelkAudioProcessorEditor> opened (static_cast<ZelkAudioProcessorEditor*> (owner.createEditor()));
        opened->setSize (730, 530);
        return opened;
    }
};

/** The test's own due-time clock for the display events, in milliseconds. */
struct TestClock
{
    explicit TestClock (UiSync& syncToDrive) : sync (syncToDrive)
    {
        now() = 1000.0;
        sync.clock = &read;
    }

    ~TestClock()    { sync.clock = &juce::Time::getMillisecondCounterHiRes; }

    static double& now() noexcept
    {
        static double milliseconds = 0.0;
        return milliseconds;
    }

    static double read() noexcept    { return now(); }

    UiSync& sync;
};
