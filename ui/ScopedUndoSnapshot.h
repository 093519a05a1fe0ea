#pragma once

#include "core/model/Song.h"

/** One undo step for a grid command that changes many cells. Built, it records one snapshot of
    the pattern the command edits and switches the song's undo switch off, so that the cell setters the
    command calls record nothing more; gone, it gives the switch back the state it found, on
    every way out of the command.

    Commands nest (duplicate pastes, cut clears): an inner guard finds the switch off, so it
    records nothing and leaves it off for the outer command, which switches it back on at its end.

    The caller holds the song lock for the guard's whole life. */
class ScopedUndoSnapshot
{
public:
    ScopedUndoSnapshot (Song& songToGuard, const Pattern& edited)
        : song (songToGuard), wasEnabled (songToGuard.undoEnabled)
    {
        song.pushUndoSnapshot (edited, true);
        song.undoEnabled = false;
    }

    ~ScopedUndoSnapshot()
    {
        song.undoEnabled = wasEnabled;
    }

private:
    Song& song;
    const bool wasEnabled;

    JUCE_DECLARE_NON_COPYABLE (ScopedUndoSnapshot)
};
