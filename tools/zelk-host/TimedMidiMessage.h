#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A MIDI message at an absolute sample position of a render: the input a host sends and the
    output it collects are both counted from the first sample of the render. The position is
    samplePosition; the message's own time stamp is not (a message collected from a block's
    buffer carries its offset inside that block). */
struct TimedMidiMessage
{
    juce::MidiMessage message;
    juce::int64 samplePosition = 0;
};
