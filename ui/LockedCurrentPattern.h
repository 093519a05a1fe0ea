#pragma once

#include "core/plugin/AppSettings.h"

/** The current pattern, looked up once under the song lock, which is held for this object's
    life: what one read of the grid works on. The song's writers are kept out, so the pattern
    stays in the song; the audio thread may select another one meanwhile (a chain, a trigger), and
    the read goes on with the one it began on. Keep neither beyond the call. */
struct CurrentPatternRead
{
    explicit CurrentPatternRead (AppSettings& settings)
        : lock (settings), pattern (*settings.engine.getCurrentPattern())
    {
    }

    const AppSettings::SongLock lock;
    Pattern& pattern;

    JUCE_DECLARE_NON_COPYABLE (CurrentPatternRead)
};

/** The change of a grid command, made inside a CurrentPatternRead after whatever the command
    allocates (a clipboard copy, a new row): room for the command's undo snapshot, made first, then
    the engine lock, held for the cells' change. The change is bounded by the pattern's 16 rows,
    never by the song. */
struct CellChange
{
    CellChange (AppSettings& settings, const Pattern& edited) : room (settings.song, edited), lock (settings) {}

    /** See Song::prepareUndoSnapshot. */
    struct UndoRoom
    {
        UndoRoom (Song& song, const Pattern& edited)    { song.prepareUndoSnapshot (edited); }
    };

    const UndoRoom room;
    const AppSettings::ModelLock lock;

    JUCE_DECLARE_NON_COPYABLE (CellChange)
};

/** Both, for a grid command that reads and changes the current pattern and allocates nothing. */
struct LockedCurrentPattern
{
    explicit LockedCurrentPattern (AppSettings& settings) : read (settings), change (settings, read.pattern), pattern (read.pattern) {}

    const CurrentPatternRead read;
    const CellChange change;
    Pattern& pattern;

    JUCE_DECLARE_NON_COPYABLE (LockedCurrentPattern)
};
