#pragma once

#include <juce_graphics/juce_graphics.h>

/** The display's one pointer, moved and clicked as a user's mouse is (through the XTest
    extension of the X server): whatever window lies under it receives the events, a hosted
    plug-in's embedded view included.

    It moves the pointer of the whole display, so only tests that run alone on their display
    may use it. */
class ScreenPointer
{
public:
    ScreenPointer();
    ~ScreenPointer();

    /** False when no display can be opened or it lacks the XTest extension. */
    bool isAvailable() const noexcept    { return display != nullptr; }

    void moveTo (juce::Point<int> screenPosition);
    void press();
    void release();

private:
    void flush();

    void* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ScreenPointer)
};
