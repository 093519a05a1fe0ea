#pragma once

/** The connection through which ScreenPointer and ScreenKeyboard send their events, as an
    opaque pointer: Xlib's macros clash with the framework's names in the headers that use it. */
namespace XTestDisplay
{
    /** A connection to the default display when it offers the XTest extension; null otherwise. */
    void* open();
    /** Closes what open returned; null does nothing. */
    void close (void* display);
}
