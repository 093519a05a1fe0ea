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
    if (m.isNoteOn())           return noteOnKind;
    if (m.isNoteOff (true))     return noteOffKind;
    if (m.isPitchWheel())       return pitchBendKind;
    if (m.isAftertouch())       return polyPressureKind;
    if (m.isSustainPedalOn())   return pedalDownKind;
    if (m.isSustainPedalOff())  return pedalUpKind;
    return otherKind;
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
