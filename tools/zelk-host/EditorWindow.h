#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

/** A hosted plug-in's editor in a window of its own on the desktop, as a host shows it: JUCE's
    VST3 host embeds the plug-in's view in the window, so its pixels are the plug-in's own
    drawing, which only the window system can read back (see capture).

    The window has no frame and sits where it is put; under a display without a window manager
    (Xvfb) it covers exactly that area of the screen. Message thread only. */
class EditorWindow
{
public:
    /** Opens the instance's editor; null when the plug-in has none. */
    static std::unique_ptr<EditorWindow> open (juce::AudioPluginInstance& instance, juce::Point<int> topLeft);

    /** Closes the editor, as a host does when the user closes its window. */
    ~EditorWindow();

    juce::AudioProcessorEditor& getEditor() noexcept    { return *editor; }
    /** Where the window lies on the screen. */
    juce::Rectangle<int> getScreenBounds() const;
    /** The window system's handle of the window; the plug-in's view lies inside it. */
    void* getNativeHandle() const    { return window.getWindowHandle(); }

    /** Resizes the editor as a host does when the user drags its window's corner: the host's
        side of the view asks the plug-in's view for the nearest size it takes, and sets it. */
    void resize (int width, int height);

    /** Lets the message loop run, so that the plug-in's timers, repaints and the window
        system's events are delivered. */
    static void pump (int milliseconds);

    /** The window's pixels as the screen shows them, the embedded plug-in view included; an
        invalid image when the display cannot be read. */
    juce::Image capture() const;

private:
    EditorWindow() = default;

    juce::Component window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (EditorWindow)
};
