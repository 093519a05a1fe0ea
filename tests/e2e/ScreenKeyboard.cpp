#include "ScreenKeyboard.h"
#include "XTestDisplay.h"

#include <iterator>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

ScreenKeyboard::ScreenKeyboard() : display (XTestDisplay::open())
{
}

ScreenKeyboard::~ScreenKeyboard()
{
    XTestDisplay::close (display);
}

bool ScreenKeyboard::type (const char* keyName, std::initializer_list<const char*> held)
{
    if (display == nullptr)
        return false;

    auto typed = true;

    for (const auto* modifier : held)
        typed = press (modifier, true) && typed;

    typed = press (keyName, true) && press (keyName, false) && typed;

    for (auto modifier = std::rbegin (held); modifier != std::rend (held); ++modifier)
        typed = press (*modifier, false) && typed;

    XSync (static_cast<Display*> (display), False);
    return typed;
}

bool ScreenKeyboard::press (const char* keyName, bool down)
{
    auto* x = static_cast<Display*> (display);
    const auto symbol = XStringToKeysym (keyName);

    if (symbol == NoSymbol)
        return false;

    const auto code = XKeysymToKeycode (x, symbol);

    if (code == 0)
        return false;

    XTestFakeKeyEvent (x, code, down ? True : False, CurrentTime);
    return true;
}
