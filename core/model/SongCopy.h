#pragma once

#include "core/model/Song.h"

/** A copy of the live song, or of the current pattern's chain, for work done after the engine
    lock is released: the document of a state save, the song that a MIDI export's own engine
    plays. Its patterns keep their own settings beside the copied song-wide values, so their
    effective settings are the live ones; and the copy belongs to no engine, so nothing done with
    it reaches the live model.

    The copy costs the audio thread two short waits on the engine lock: one to learn how much
    storage the copy needs, which is then made outside the lock, and one to copy the values into
    that storage. A song that changes shape in between is still copied whole; only that second
    hold then allocates. */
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

    /** The storage a copy of the live song needs. */
    struct Shape
    {
        int patterns = 0;
        int triggers = 0;
        int ccValuesPerRow = 0;
        int notesPerChord = 0;
    };

    /** Measures, prepares and copies: holds the engine lock twice. Call without holding it. */
    void take();

    /** Call with the engine lock held. */
    Shape measure() const;
    /** Makes the storage for a copy of that shape. Call without the engine lock. */
    void prepare (const Shape& shape);
    /** Copies the live song's values into this copy. Call with the engine lock held. */
    void copyLiveSong();

    /** The live current pattern's position in the copy. */
    int getCurrentPattern() const noexcept    { return currentPattern; }
    /** The live position of the copy's first pattern. */
    int getFirstPattern() const noexcept      { return firstPattern; }

    Song song;

private:
    /** The live positions of the first and the last pattern to copy. */
    struct Span
    {
        int first, last;
        int size() const noexcept    { return last - first + 1; }
    };

    /** Call with the engine lock held. */
    Span getLiveSpan() const noexcept;

    AppSettings& settings;
    const Extent extent;
    int currentPattern = 0;
    int firstPattern = 0;

    JUCE_DECLARE_NON_COPYABLE (SongCopy)
};
