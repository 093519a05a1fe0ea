#pragma once

#include "core/model/Song.h"

/** A copy of the live song, or of the current pattern's chain, for work done away from the live
    song, such as the song that a MIDI export's own engine plays. Its patterns keep their own
    settings beside the copied song-wide values, so their effective settings are the live ones;
    and the copy belongs to no engine, so nothing done with it reaches the live model.

    The copy is taken under the song lock alone, which keeps the song's writers out: the audio
    thread never waits for it, however large the song. The engine lock alone is not enough: the
    copy is a pass that grows with the song, which must never keep the audio thread waiting. */
class SongCopy
{
public:
    enum class Extent
    {
        wholeSong,
        /** The current pattern's chain, from its start to its end. */
        currentChain
    };

    /** An empty copy. */
    SongCopy (AppSettings& settings, Extent extent);

    /** Copies the live song. Call with the song lock held. */
    void take();

    /** The live current pattern's position in the copy. */
    int getCurrentPattern() const noexcept    { return currentPattern; }
    /** The live position of the copy's first pattern. */
    int getFirstPattern() const noexcept      { return firstPattern; }

    Song song;

private:
    void copyPatterns (int first, int last);
    void copyTriggers();

    AppSettings& settings;
    const Extent extent;
    int currentPattern = 0;
    int firstPattern = 0;

    JUCE_DECLARE_NON_COPYABLE (SongCopy)
};
