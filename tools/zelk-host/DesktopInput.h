#pragma once

#include <juce_graphics/juce_graphics.h>
#include <memory>

/** Keys and clicks as the X server makes them for a user (the XTest extension): the window that
    holds the keyboard focus, and whatever lies under the pointer, receive them as they receive
    real input, with the server's modifier state matching. For a hosted plug-in's editor, whose
    window belongs to the plug-in's own copy of the framework, this is the only way in. */
class DesktopInput
{
public:
    /** Null when no display can be opened or the server lacks XTest. */
    static std::unique_ptr<DesktopInput> open();
    ~DesktopInput();

    /** Gives the keyboard focus to the innermost window inside this one (an embedded plug-in's
        view), as a click into it would under a window manager. */
    void focusInnermostWindowOf (void* nativeWindow);

    /** Presses and releases the key named as X names its key symbols ("Down", "F10", "Insert",
        "5", "z"), with ctrl held when asked. */
    void typeKey (const char* keySymbol, bool withCtrl = false);

    /** Moves the pointer to a point of the screen and clicks the left button there. */
    void click (juce::Point<int> onScreen);

private:
    struct Connection;
    explicit DesktopInput (std::unique_ptr<Connection>);

    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE (DesktopInput)
};
