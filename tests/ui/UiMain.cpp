#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <X11/Xlib.h>

namespace
{
    /** Xvfb runs no window manager, so the window-manager atoms that the framework asks about
        when a window goes on the desktop do not exist, and Xlib's own handler ends the process
        on the error that follows. Under a window manager the error never happens, so ignoring
        it changes nothing the tests look at. */
    int ignoreXError (Display*, XErrorEvent*)
    {
        return 0;
    }
}

// Every test runs on the message thread with the framework initialised, as inside a host.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    XSetErrorHandler (ignoreXError);
    return RUN_ALL_TESTS();
}
