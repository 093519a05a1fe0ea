#pragma once

#include "HostedPlugin.h"
#include <functional>

/** A hosted plug-in at work as in a live host: the transport plays a held chord on a thread of
    its own while, on the message thread, a user works the plug-in's editor (page switches, key
    commands, a resize) and the host saves the project several times and reloads it once. Each
    step is followed by a short run of the message loop, so the editor's refresh ticks, repaints
    and the window system's events go on as they do between a user's actions.

    Keys and clicks reach the editor as real input through the X server (XTest); without it the
    session leaves them out and says so. Needs a display (Xvfb without a window manager is
    enough). */
namespace LiveSession
{
    struct Options
    {
        juce::Array<int> notes { 60, 64, 67 };
        double bpm = 120.0;
        double idleSeconds = 2.0;   // the editor's idle time at the start and before it closes
        int saves = 4;
    };

    /** Runs the session on the message thread, printing each step as it ends, with the time it
        took the message thread. */
    void run (HostedPlugin& plugin, const Options& options, const std::function<void (const juce::String&)>& print);
}
