#pragma once

#include <juce_core/juce_core.h>

/** Opens an http or https address in the desktop's default browser, started through the
    desktop's opener ("xdg-open", else the system's browser or a known one found on PATH).

    Nothing of the start stays behind in the host: the opener runs in a grandchild that the
    system adopts, and the child in between ends at once and is waited for here. Nothing of the
    host goes with the browser either: it holds none of the host's descriptors but the standard
    three, and starts with every signal at its default action and none blocked. The address
    goes to the opener as one argument, never through a shell. False for another kind of
    address, when no opener is found and when the start fails. */
bool openInDefaultBrowser (const juce::URL& address);
