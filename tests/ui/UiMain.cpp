#include "unit/ScopedTemporaryFolder.h"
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

// Every test runs on the message thread with the framework initialised, as inside a host, and
// with a temporary folder of its process's own: a drag or an export writes a file of a fixed name
// there, and test processes run side by side.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const ScopedTemporaryFolder temporary ("TMPDIR");
    juce::ScopedJuceInitialiser_GUI framework;
    XSetErrorHandler (ignoreXError);
    return RUN_ALL_TESTS();
}
