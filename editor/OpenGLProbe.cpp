#include "editor/OpenGLProbe.h"

// Kept apart from the JUCE headers: the X headers define macros (None, Bool, KeyPress) that
// clash with JUCE's own names.
#include <X11/Xlib.h>

bool displayOffersOpenGL()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    int opcode = 0, eventBase = 0, errorBase = 0;
    const auto offered = XQueryExtension (display, "GLX", &opcode, &eventBase, &errorBase) != 0;
    XCloseDisplay (display);
    return offered;
}
