#pragma once

/** Whether the X server of the display ($DISPLAY) offers OpenGL at all, that is the GLX
    extension.

    JUCE's context on Linux takes a GL frame-buffer configuration for granted and dereferences a
    null one on its render thread, which ends the host's process; headless servers and some
    remote desktops offer no GLX, so the editor asks first and paints in software there.

    Only the extension is asked for: choosing a configuration would load the GL driver into the
    process, which the question does not need. Message thread only. */
bool displayOffersOpenGL();
