#pragma once

#include <juce_graphics/juce_graphics.h>

/** Reads an area of the screen back from the X server: everything drawn there, by any
    program or library, as the display shows it. */
namespace ScreenCapture
{
    /** A display without a window manager (Xvfb) lacks the window-manager atoms that the
        framework asks about when a window goes on the desktop, and Xlib's default handler ends
        the process on the error that follows. This handler ignores X errors instead; under a
        window manager they do not happen. Process-wide, so the hosted plug-in's windows share it. */
    void ignoreMissingWindowManager();

    /** An RGB image of the area of the default display's root window; an invalid image when no
        display can be opened or the area lies off the screen. */
    juce::Image grab (juce::Rectangle<int> area);
}
