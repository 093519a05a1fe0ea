#pragma once

#include <juce_core/juce_core.h>

class Song;

/** One row of the assign table: a key that selects a pattern and stands for a chord. */
class Trigger
{
public:
    explicit Trigger (Song& owner) : song (&owner) {}

    bool isEmpty() const;

    int note = -1;
    juce::String patternId;
    juce::Array<int> heldNotes;
    Song* song;

private:
    JUCE_DECLARE_NON_COPYABLE (Trigger)
};
