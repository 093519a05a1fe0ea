/*
 * Opens the default display only when its server offers XTest, and closes it again otherwise, so
 * callers get a usable connection or null.
 */
#include "XTestDisplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

void* XTestDisplay::open()
{
    // Passing nullptr selects the display named by DISPLAY.
    auto* opened = XOpenDisplay (nullptr);

    if (opened == nullptr)
        return nullptr;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (XTestQueryExtension (opened, &eventBase, &errorBase, &major, &minor) == False)
    {
        XCloseDisplay (opened);
        return nullptr;
    }

    return opened;
}

void XTestDisplay::close (void* display)
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}
