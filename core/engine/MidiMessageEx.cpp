#include "core/engine/MidiMessageEx.h"

MidiMessageEx::MidiMessageEx (const juce::MidiMessage& source)
    : message (source),
      tickTime (0.0),
      samplePosition ((int) source.getTimeStamp()),
      kind (kindOf (source)),
      builtFromMessage (true)
{
}

int MidiMessageEx::kindOf (const juce::MidiMessage& m) noexcept
{
    // The framework's tests, read off the bytes at once: every message the engine makes passes here.
    const auto* data = m.getRawData();

    switch (data[0] & 0xf0)
    {
        case 0x90:  return data[2] != 0 ? noteOnKind : noteOffKind;
        case 0x80:  return noteOffKind;
        case 0xe0:  return pitchBendKind;
        case 0xa0:  return polyPressureKind;
        case 0xb0:  return data[1] != 0x40 ? otherKind : (data[2] >= 64 ? pedalDownKind : pedalUpKind);
        default:    return otherKind;
    }
}

juce::String MidiMessageEx::getNoteName (int note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::String (names[note % 12]) + juce::String (note / 12 - 1);
}

juce::String MidiMessageEx::getDescription() const
{
    if (! builtFromMessage)
        return {};

    juce::String text;

    if (message.isNoteOnOrOff())
        text << "Note " << (message.isNoteOn() ? "on" : "off") << " " << getNoteName (message.getNoteNumber());
    else if (message.isController())
        text << "CC: " << message.getControllerNumber() << " Val: " << message.getControllerValue();

    // The position is the one the record had when it was built, before the engine placed it.
    return text << " Step:" << -1 << "." << -1;
}

juce::String MidiMessageEx::getIdText() const
{
    return hasId() ? id.toString() : juce::String();
}
