#pragma once

#include "TimedMidiMessage.h"
#include "Timeline.h"

/** Readable text for rendered events: the message ("Note on  C4 (60) vel 100 ch 1", "CC 7 = 100
    ch 1"), and where it falls, in samples, seconds and bar:beat:sixteenth (counted from 1, the
    sixteenth with its fraction). The musical position is the one the sample has on a transport
    that runs from the timeline's start, whether the host plays or not, on the tick that the MIDI
    file of the render gives it (MidiFileWriter). */
class EventFormatter
{
public:
    explicit EventFormatter (const Timeline& timeline);

    /** C4 is note 60. */
    static juce::String noteName (int noteNumber);
    static juce::String describeMessage (const juce::MidiMessage& message);

    juce::String formatMusicalPosition (juce::int64 samplePosition) const;
    /** One line: sample position, seconds, musical position and message, in aligned columns. */
    juce::String formatLine (const TimedMidiMessage& event) const;

private:
    Timeline timeline;
};
