/*
 * Checks how MidiMessageEx sorts a wrapped juce::MidiMessage into a kind number and describes it,
 * and what a record holds when built from a timestamped message, when default-built and when
 * copied. A table of messages feeds one parameterised test that compares the kind field and
 * getDescription. The remaining tests read the record's fields directly.
 */
#include "core/engine/MidiMessageEx.h"
#include <gtest/gtest.h>

namespace
{
    // One table row: the message to wrap, the kind the record must report and the exact
    // description text.
    struct KindCase
    {
        juce::MidiMessage message;
        int kind;
        const char* description;
    };

    class MidiMessageExKinds : public testing::TestWithParam<KindCase> {};
}

TEST_P (MidiMessageExKinds, kindAndDescriptionFollowTheMessage)
{
    const auto& c = GetParam();
    // The record is built straight from the message, so step and hundredth keep their unset -1,
    // which every description below ends with.
    const MidiMessageEx record (c.message);

    EXPECT_EQ (record.kind, c.kind);
    EXPECT_EQ (record.getDescription(), juce::String (c.description));
}

// A note-on of velocity 0 gets kind 2 and reads "Note off", as a real note-off does. Controller 64
// gets kind 6 at values 64 and 127 but kind 7 at 63, while controller 7 gets kind 0. Messages with
// no text of their own, such as pitch wheel, aftertouch, program change or clock, describe only
// the step suffix.
INSTANTIATE_TEST_SUITE_P (Table, MidiMessageExKinds, testing::Values (
    KindCase { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1, "Note on C4 Step:-1.-1" },
    KindCase { juce::MidiMessage::noteOn (5, 60, (juce::uint8) 0), 2, "Note off C4 Step:-1.-1" },
    KindCase { juce::MidiMessage::noteOff (3, 44, (juce::uint8) 64), 2, "Note off G#2 Step:-1.-1" },
    KindCase { juce::MidiMessage::noteOn (1, 0, (juce::uint8) 1), 1, "Note on C-1 Step:-1.-1" },
    KindCase { juce::MidiMessage::noteOn (1, 127, (juce::uint8) 1), 1, "Note on G9 Step:-1.-1" },
    KindCase { juce::MidiMessage::pitchWheel (1, 9000), 4, " Step:-1.-1" },
    KindCase { juce::MidiMessage::aftertouchChange (2, 60, 50), 5, " Step:-1.-1" },
    KindCase { juce::MidiMessage::controllerEvent (1, 64, 64), 6, "CC: 64 Val: 64 Step:-1.-1" },
    KindCase { juce::MidiMessage::controllerEvent (16, 64, 127), 6, "CC: 64 Val: 127 Step:-1.-1" },
    KindCase { juce::MidiMessage::controllerEvent (1, 64, 63), 7, "CC: 64 Val: 63 Step:-1.-1" },
    KindCase { juce::MidiMessage::controllerEvent (1, 7, 100), 0, "CC: 7 Val: 100 Step:-1.-1" },
    KindCase { juce::MidiMessage::programChange (1, 3), 0, " Step:-1.-1" },
    KindCase { juce::MidiMessage::channelPressureChange (1, 30), 0, " Step:-1.-1" },
    KindCase { juce::MidiMessage::midiClock(), 0, " Step:-1.-1" }));

// 12.9 truncates to sample 12, and the message keeps its fractional timestamp. A record built from
// a message starts with tickTime 0, not the -1 of a default record.
TEST (MidiMessageEx, samplePositionIsTheTruncatedTimeStamp)
{
    const MidiMessageEx record (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100).withTimeStamp (12.9));

    EXPECT_EQ (record.samplePosition, 12);
    EXPECT_EQ (record.tickTime, 0.0);
    EXPECT_EQ (record.message.getTimeStamp(), 12.9);
}

// Unlike a record built from a message, the default one describes itself as an empty string
// without the step suffix, and it counts as a repeat.
TEST (MidiMessageEx, defaultRecordHasEveryFieldUnset)
{
    const MidiMessageEx record;

    EXPECT_EQ (record.message.getRawDataSize(), 2);
    EXPECT_EQ (record.message.getRawData()[0], 0xf0);
    EXPECT_EQ (record.message.getRawData()[1], 0xf7);
    EXPECT_FALSE (record.hasId());
    EXPECT_EQ (record.getIdText(), juce::String());
    EXPECT_EQ (record.step, -1);
    EXPECT_EQ (record.hundredth, -1);
    EXPECT_EQ (record.tickTime, -1.0);
    EXPECT_EQ (record.samplePosition, -1);
    EXPECT_EQ (record.offStep, -1);
    EXPECT_EQ (record.offHundredth, -1);
    EXPECT_EQ (record.length, -1);
    EXPECT_EQ (record.heldNoteIndex, -1);
    EXPECT_FALSE (record.transposed);
    EXPECT_TRUE (record.isRepeat);
    EXPECT_FALSE (record.passThrough);
    EXPECT_EQ (record.kind, 0);
    EXPECT_EQ (record.getDescription(), juce::String());
}

// A fresh juce::Uuid prints as 32 lowercase hex characters, and a copy reports the same text.
TEST (MidiMessageEx, copiesShareTheIdAndItsText)
{
    MidiMessageEx record (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    record.id = juce::Uuid();
    const auto copy = record;

    EXPECT_EQ (copy.getIdText(), record.getIdText());
    EXPECT_EQ (copy.getIdText().length(), 32);
    EXPECT_TRUE (copy.getIdText().containsOnly ("0123456789abcdef"));
}
