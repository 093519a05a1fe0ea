#pragma once

#include "PatternRow.h"
#include <bitset>

class Song;

/** One pattern: its settings and exactly 16 rows, of which the first `steps` play. */
class Pattern
{
public:
    static constexpr int numRows = 16;

    explicit Pattern (Song& owner);

    /** Fresh id, name "New Pattern" and default settings; with rows, 16 new rows. The chain
        flag and the CC lane stay. */
    void reset (bool withRows);
    void assignNewId();

    /** The distinct controller numbers that any of the 16 rows holds a value for, ascending. */
    juce::Array<int> getUsedCcNumbers() const;
    /** The same as a set, for the audio thread, which must not allocate. */
    std::bitset<128> getUsedCcMask() const noexcept;

    // The effective settings: the song's shared values while the song shares pattern settings.
    bool getMoveLeftWhenNoteReleased() const noexcept;
    int getNotePriority() const noexcept;
    int getNoteNotFound() const noexcept;
    int getShuffle() const noexcept;
    int getGateAdjust() const noexcept;

    /** Pattern only, never shared; a change raises gridChanged. */
    void setSteps (int newSteps);
    /** Also the shared value while shared; a change raises the gate and offset column flags. */
    void setShuffle (int newShuffle);

    juce::String id;
    juce::String name;
    bool moveLeftWhenNoteReleased = false;
    bool adjustNoteLengthForOffsets = true;
    int notePriority = 1;
    int noteNotFound = 1;
    int steps = 16;
    int shuffle = 0;
    int gateAdjust = 0;
    bool chainAfterPreviousPattern = false;
    int lastCC = 0;
    Song* song;
    juce::OwnedArray<PatternRow> rows;

private:
    JUCE_DECLARE_NON_COPYABLE (Pattern)
};
