#pragma once

#include <initializer_list>

/** The display's keyboard, typed on as a user types (through the XTest extension of the X
    server): the X server hands each key to the window that holds its input focus, a hosted
    plug-in's embedded view included.

    Keys are named as X names their key symbols: "5", "minus", "a", "Return", "Escape", "Tab",
    "Delete", "Down", "Right", "Shift_L", "Control_L", "Alt_L".

    Like ScreenPointer it works on the whole display, so only tests that run alone on their
    display may use it. */
class ScreenKeyboard
{
public:
    ScreenKeyboard();
    ~ScreenKeyboard();

    /** False when no display can be opened or it lacks the XTest extension. */
    bool isAvailable() const noexcept    { return display != nullptr; }

    /** Presses and releases the key while the held keys are down, pressed in order before it
        and released in reverse order after it. False when the display has no such key. */
    bool type (const char* keyName, std::initializer_list<const char*> held = {});

private:
    bool press (const char* keyName, bool down);

    void* display = nullptr;

    ScreenKeyboard (const ScreenKeyboard&) = delete;
    ScreenKeyboard& operator= (const ScreenKeyboard&) = delete;
};
