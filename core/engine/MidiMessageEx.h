#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** One MIDI event as the engine sees it: the message, where it falls in the block and in the
    pattern, what produced it and a kind code.

    The record is a plain value that the audio thread copies freely, so nothing in it allocates:
    the note id is kept as a raw UUID value and the description text is only built when asked for.
*/
struct MidiMessageEx
{
    /** Kind codes; 3 is not used. */
    enum Kind
    {
        otherKind = 0,
        noteOnKind = 1,
        noteOffKind = 2,
        pitchBendKind = 4,
        polyPressureKind = 5,
        pedalDownKind = 6,
        pedalUpKind = 7
    };

    MidiMessageEx() = default;

    /** A record of an input or queued message; its time stamp is taken as the sample offset. */
    explicit MidiMessageEx (const juce::MidiMessage& source);

    /** The kind code of a message, from its status and data bytes (any channel). */
    static int kindOf (const juce::MidiMessage& m) noexcept;

    /** Note names of the event record: C4 is note 60 whatever the user's middle-C setting. */
    static juce::String getNoteName (int note);

    /** The diagnostic text: "Note on C4 Step:-1.-1", "CC: 7 Val: 100 Step:-1.-1", " Step:-1.-1".
        Empty for a default-constructed record. The position is the one the record had when it
        was built from its message, which is always the unset step -1.-1. */
    juce::String getDescription() const;

    /** The note id as 32 lowercase hexadecimal digits, empty when the record has none. */
    juce::String getIdText() const;

    bool hasId() const noexcept    { return ! id.isNull(); }

    // Message classes used throughout the engine; the channel never matters.
    static bool isNoteOn (const juce::MidiMessage& m) noexcept         { return m.isNoteOn(); }
    static bool isRelease (const juce::MidiMessage& m) noexcept        { return m.isNoteOff (true); }
    static bool isNoteMessage (const juce::MidiMessage& m) noexcept    { return m.isNoteOnOrOff(); }
    static bool isPedalDown (const juce::MidiMessage& m) noexcept      { return m.isSustainPedalOn(); }
    static bool isPedalUp (const juce::MidiMessage& m) noexcept        { return m.isSustainPedalOff(); }
    static bool isPedal (const juce::MidiMessage& m) noexcept          { return m.isController() && m.getControllerNumber() == 64; }

    /** The unit of `tickTime`: a step is a sixteenth note. */
    static constexpr int ticksPerStep = 120;

    juce::MidiMessage message;
    juce::Uuid id { juce::Uuid::null() };
    int step = -1;
    int hundredth = -1;
    /** In ticks of a MIDI file at 480 a quarter note, so the export writes it as it stands. */
    double tickTime = -1.0;
    int samplePosition = -1;
    int offStep = -1;
    int offHundredth = -1;
    int length = -1;
    int heldNoteIndex = -1;
    bool transposed = false;
    bool isRepeat = true;
    bool passThrough = false;
    int kind = otherKind;

private:
    bool builtFromMessage = false;
};
