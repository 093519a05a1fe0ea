#include "ScreenPointer.h"

// After the framework's headers: Xlib defines macros that clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
    constexpr unsigned int leftButton = 1;
}

ScreenPointer::ScreenPointer()
{
    auto* opened = XOpenDisplay (nullptr);

    if (opened == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (XTestQueryExtension (opened, &eventBase, &errorBase, &major, &minor) == False)
    {
        XCloseDisplay (opened);
        return;
    }

    display = opened;
}

ScreenPointer::~ScreenPointer()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

void ScreenPointer::moveTo (juce::Point<int> screenPosition)
{
    if (display == nullptr)
        return;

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
    XSync (static_cast<Display*> (display), False);
}
