/*
 * Shows a hosted plug-in's editor inside a frameless desktop component, lets the message loop run
 * so it appears, and tears it down in the order a host does. The window's size always follows the
 * editor. getScreenBounds, resize and capture all take their size from the editor, so the
 * component's own bounds supply only the screen position.
 */
#include "EditorWindow.h"
#include "ScreenCapture.h"

std::unique_ptr<EditorWindow> EditorWindow::open (juce::AudioPluginInstance& instance, juce::Point<int> topLeft)
{
    std::unique_ptr<EditorWindow> opened (new EditorWindow());
    // The editor is owned from here on, so the destructor has to tell the processor before
    // deleting it.
    opened->editor.reset (instance.createEditorIfNeeded());

    if (opened->editor == nullptr)
        return {};

    // The host's wrapper takes the plug-in view's size, and follows it when the view resizes.
    auto& window = opened->window;
    window.setOpaque (true);
    window.addAndMakeVisible (*opened->editor);
    window.setBounds (juce::Rectangle<int> (topLeft.x, topLeft.y, opened->editor->getWidth(), opened->editor->getHeight()));
    ScreenCapture::ignoreMissingWindowManager();
    window.addToDesktop (0);
    window.setVisible (true);
    // The 100 ms run lets the window system map the window and lets the plug-in paint before the
    // caller reads the screen.
    pump (100);
    return opened;
}

EditorWindow::~EditorWindow()
{
    // The processor is told first so that it drops its pointer to the editor. The editor is
    // detached from the window and deleted, and the window leaves the desktop last.
    if (editor != nullptr)
        if (auto* processor = editor->getAudioProcessor())
            processor->editorBeingDeleted (editor.get());

    window.removeAllChildren();
    editor.reset();
    window.removeFromDesktop();
}

juce::Rectangle<int> EditorWindow::getScreenBounds() const
{
    return window.getScreenBounds().withSize (editor->getWidth(), editor->getHeight());
}

void EditorWindow::resize (int width, int height)
{
    editor->setSize (width, height);
    window.setSize (editor->getWidth(), editor->getHeight());
}

void EditorWindow::pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::Image EditorWindow::capture() const
{
    return ScreenCapture::grab (getScreenBounds());
}
