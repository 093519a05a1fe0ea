#include "MidiFileWriter.h"
#include <cmath>

double MidiFileWriter::ticksForSample (juce::int64 samplePosition, double bpm, double sampleRate) noexcept
{
    return std::round ((double) samplePosition / sampleRate * bpm / 60.0 * ticksPerQuarterNote);
}

juce::MidiFile MidiFileWriter::createMidiFile (const std::vector<TimedMidiMessage>& events, double bpm, double sampleRate)
{
    juce::MidiMessageSequence tempoTrack;
    tempoTrack.addEvent (juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60000000.0 / bpm)), 0.0);
    tempoTrack.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);

    juce::MidiMessageSequence eventTrack;

    // An event's place is its sample position alone. The message keeps whatever stamp its source
    // gave it (one read from a block's buffer has its offset in that block), and the sequence adds
    // its time argument to that stamp, so the sequence gets the message stamped with its tick.
    for (const auto& event : events)
        eventTrack.addEvent (juce::MidiMessage (event.message, ticksForSample (event.samplePosition, bpm, sampleRate)));

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (tempoTrack);
    file.addTrack (eventTrack);
    return file;
}

bool MidiFileWriter::writeMidiFile (const juce::File& file, const std::vector<TimedMidiMessage>& events,
                                    double bpm, double sampleRate, juce::String& error)
{
    juce::FileOutputStream stream (file);

    if (! stream.openedOk())
    {
        error = "Cannot write " + file.getFullPathName() + ": " + stream.getStatus().getErrorMessage();
        return false;
    }

    // A file output stream appends to what is already there.
    stream.setPosition (0);
    stream.truncate();

    if (! createMidiFile (events, bpm, sampleRate).writeTo (stream, 1))
    {
        error = "Cannot write " + file.getFullPathName();
        return false;
    }

    return true;
}
