#pragma once

#include "core/plugin/AppSettings.h"

/** The model lock, held for this object's life, and the current pattern, looked up once under
    it: what one grid command or one read of the grid works on. While the lock is held the audio
    thread can neither switch the current pattern (chains, triggers) nor replace it, so the
    pattern stays the one the command began on. Keep neither beyond the call. */
struct LockedCurrentPattern
{
    explicit LockedCurrentPattern (AppSettings& settings)
        : lock (settings), pattern (*settings.engine.getCurrentPattern())
    {
    }

    const AppSettings::ModelLock lock;
    Pattern& pattern;

    JUCE_DECLARE_NON_COPYABLE (LockedCurrentPattern)
};
