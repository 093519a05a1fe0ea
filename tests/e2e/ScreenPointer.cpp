/*
 * Drives the whole display's pointer through the XTest extension. The constructor opens the
 * connection and the destructor closes it. moveTo, press and release each send one faked event and
 * then flush it. When no connection could be opened, those three return without doing anything.
 */
#include "ScreenPointer.h"
#include "XTestDisplay.h"

// After the framework's headers: Xlib defines macros that clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
    constexpr unsigned int leftButton = 1;
}

ScreenPointer::ScreenPointer() : display (XTestDisplay::open())
{
}

ScreenPointer::~ScreenPointer()
{
    XTestDisplay::close (display);
}

void ScreenPointer::moveTo (juce::Point<int> screenPosition)
{
    if (display == nullptr)
        return;

    // A screen number of -1 moves the pointer on the current screen, and CurrentTime lets the
    // server stamp the event itself.
    XTestFakeMotionEvent (static_cast<Display*> (display), -1, screenPosition.x, screenPosition.y, CurrentTime);
    flush();
}

void ScreenPointer::press()
{
    if (display == nullptr)
        return;

    XTestFakeButtonEvent (static_cast<Display*> (display), leftButton, True, CurrentTime);
    flush();
}

void ScreenPointer::release()
{
    if (display == nullptr)
        return;

    XTestFakeButtonEvent (static_cast<Display*> (display), leftButton, False, CurrentTime);
    flush();
}

void ScreenPointer::flush()
{
    // Passing False waits until the server has handled the event without dropping queued ones, so
    // the move or click has taken effect before the caller goes on.
    XSync (static_cast<Display*> (display), False);
}
