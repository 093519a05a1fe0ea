#pragma once

#include <juce_core/juce_core.h>

/** A folder under the system's temporary folder that only the current user can enter.

    Files written there (the MIDI export) cannot be read, replaced or redirected by another user:
    a shared temporary folder lets anyone plant a file or a symbolic link under a name that is
    known in advance. */
namespace PrivateTempFolder
{
    /** "<temp>/<prefix>-<user id>", made with mode 0700 when it is missing. When that path is
        anything but a real folder of this user with mode 0700 (a symbolic link, someone else's
        folder, a folder others may enter), a fresh private folder "<temp>/<prefix>-<user id>-XXXXXX"
        is made instead. A File that does not exist when neither can be made. */
    juce::File get (const juce::String& prefix);

    /** True for a real folder (not a link to one) owned by this user with mode 0700. */
    bool isPrivateFolder (const juce::File& folder);
}
