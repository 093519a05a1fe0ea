#include "DesktopInput.h"

// After the framework's headers: Xlib defines macros that clash with its names.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

struct DesktopInput::Connection
{
    Display* display = nullptr;
};

std::unique_ptr<DesktopInput> DesktopInput::open()
{
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay (nullptr);

    if (connection->display == nullptr)
        return nullptr;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (! XTestQueryExtension (connection->display, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (connection->display);
        return nullptr;
    }

    return std::unique_ptr<DesktopInput> (new DesktopInput (std::move (connection)));
}

DesktopInput::DesktopInput (std::unique_ptr<Connection> opened) : connection (std::move (opened)) {}

DesktopInput::~DesktopInput()
{
    XCloseDisplay (connection->display);
}

void DesktopInput::focusInnermostWindowOf (void* nativeWindow)
{
    auto* display = connection->display;
    auto window = (Window) nativeWindow;

    // The embedded view is the only child at each level; the topmost is taken where there are more.
    for (;;)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0 || count == 0)
            break;

        window = children[count - 1];
        XFree (children);
    }

    XSetInputFocus (display, window, RevertToParent, CurrentTime);
    XSync (display, False);
}

void DesktopInput::typeKey (const char* keySymbol, bool withCtrl)
{
    auto* display = connection->display;
    const auto key = XKeysymToKeycode (display, XStringToKeysym (keySymbol));
    const auto ctrl = XKeysymToKeycode (display, XK_Control_L);

    if (withCtrl)
        XTestFakeKeyEvent (display, ctrl, True, CurrentTime);

    XTestFakeKeyEvent (display, key, True, CurrentTime);
    XTestFakeKeyEvent (display, key, False, CurrentTime);

    if (withCtrl)
        XTestFakeKeyEvent (display, ctrl, False, CurrentTime);

    XSync (display, False);
}

void DesktopInput::click (juce::Point<int> onScreen)
{
    auto* display = connection->display;
    XTestFakeMotionEvent (display, -1, onScreen.x, onScreen.y, CurrentTime);
    XTestFakeButtonEvent (display, Button1, True, CurrentTime);
    XTestFakeButtonEvent (display, Button1, False, CurrentTime);
    XSync (display, False);
}
