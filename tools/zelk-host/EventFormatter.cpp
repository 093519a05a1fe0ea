/*
 * Turns rendered MIDI events into text. describeMessage names the message and
 * formatMusicalPosition places a sample on the bar grid. formatLine joins these with the sample
 * count and the seconds. The musical position goes through MidiFileWriter::ticksForSample, so the
 * text agrees with the written MIDI file. It uses the tempo, sample rate and start of the timeline
 * copied at construction.
 */
#include "EventFormatter.h"
#include "MidiFileWriter.h"
#include <cmath>

EventFormatter::EventFormatter (const Timeline& timelineToShow) : timeline (timelineToShow)
{
}

juce::String EventFormatter::noteName (int noteNumber)
{
    // The arguments ask for sharps and an octave number, with middle C in octave 4, so 60 gives C4
    // and 61 gives C#4.
    return juce::MidiMessage::getMidiNoteName (noteNumber, true, true, 4);
}

juce::String EventFormatter::describeMessage (const juce::MidiMessage& m)
{
    const auto channel = " ch " + juce::String (m.getChannel());
    const auto note = [&] { return noteName (m.getNoteNumber()) + " (" + juce::String (m.getNoteNumber()) + ")"; };

    if (m.isNoteOn())
        return "Note on  " + note() + " vel " + juce::String (m.getVelocity()) + channel;

    if (m.isNoteOff())
        return "Note off " + note() + " vel " + juce::String (m.getVelocity()) + channel;

    if (m.isController())
        return "CC " + juce::String (m.getControllerNumber()) + " = " + juce::String (m.getControllerValue()) + channel;

    if (m.isPitchWheel())
        return "Pitch bend " + juce::String (m.getPitchWheelValue()) + channel;

    if (m.isAftertouch())
        return "Poly pressure " + note() + " = " + juce::String (m.getAfterTouchValue()) + channel;

    if (m.isChannelPressure())
        return "Channel pressure " + juce::String (m.getChannelPressureValue()) + channel;

    if (m.isProgramChange())
        return "Program change " + juce::String (m.getProgramChangeNumber()) + channel;

    // Any other message, such as a sysex or a meta event, falls back to JUCE's own description.
    return m.getDescription();
}

juce::String EventFormatter::formatMusicalPosition (juce::int64 samplePosition) const
{
    // Example with beatsPerBar 4, 120 bpm, 48000 Hz and startPpq 0: sample 60000 gives 1200 ticks,
    // which is 10 sixteenths. That is bar 0, beat 2 and sixteenth 2, printed as 1:3:3.00.
    constexpr int sixteenthsPerBar = Timeline::beatsPerBar * 4;
    constexpr double ticksPerSixteenth = MidiFileWriter::ticksPerQuarterNote / 4.0;

    // The tick the MIDI file gives the sample: a step that falls a fraction of a sample before a
    // beat lies on the beat in the list as in the file, not at the end of the sixteenth before.
    const auto ticks = MidiFileWriter::ticksForSample (samplePosition, timeline.bpm, timeline.sampleRate);
    const auto sixteenths = timeline.startPpq * 4.0 + ticks / ticksPerSixteenth;
    // floor rather than truncation keeps a position before the timeline's start in the bar before
    // it. One sixteenth early gives bar -1, printed as bar 0.
    const auto bar = (juce::int64) std::floor (sixteenths / sixteenthsPerBar);
    const auto inBar = sixteenths - (double) bar * sixteenthsPerBar;
    const auto beat = (int) std::floor (inBar / 4.0);
    const auto sixteenth = inBar - beat * 4.0;

    return juce::String (bar + 1) + ":" + juce::String (beat + 1) + ":" + juce::String (sixteenth + 1.0, 2);
}

juce::String EventFormatter::formatLine (const TimedMidiMessage& event) const
{
    // Seconds get six decimals. The padded widths of 10, 12 and 12 keep the columns aligned for
    // positions up to those widths.
    const auto seconds = (double) event.samplePosition / timeline.sampleRate;

    return juce::String (event.samplePosition).paddedLeft (' ', 10)
         + juce::String (seconds, 6).paddedLeft (' ', 12) + " s  "
         + formatMusicalPosition (event.samplePosition).paddedRight (' ', 12)
         + describeMessage (event.message);
}
