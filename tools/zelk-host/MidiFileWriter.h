#pragma once

#include "TimedMidiMessage.h"
#include <vector>

/** Writes rendered events as a standard MIDI file: format 1, 480 ticks per quarter note, a tempo
    track (tempo and 4/4 time signature) and one track with the events, whose sample positions
    become ticks through the tempo and the sample rate. */
class MidiFileWriter
{
public:
    static constexpr int ticksPerQuarterNote = 480;

    /** The tick nearest to a sample position. */
    static double ticksForSample (juce::int64 samplePosition, double bpm, double sampleRate) noexcept;

    static juce::MidiFile createMidiFile (const std::vector<TimedMidiMessage>& events, double bpm, double sampleRate);

    /** Replaces the file. On failure returns false and error says why. */
    static bool writeMidiFile (const juce::File& file, const std::vector<TimedMidiMessage>& events,
                               double bpm, double sampleRate, juce::String& error);
};
