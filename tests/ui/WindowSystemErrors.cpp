// The framework's declarations of the window system, to reach the display connection it uses.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "WindowSystemErrors.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    int errors = 0;

    int countError (Display*, XErrorEvent*)
    {
        ++errors;
        return 0;
    }
}

int windowSystemErrorsDuring (const std::function<void()>& work)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    // What earlier requests bring back goes to the handler in place before.
    XSync (display, False);
    errors = 0;
    const auto previous = XSetErrorHandler (countError);
    work();
    XSync (display, False);
    XSetErrorHandler (previous);
    return errors;
}
