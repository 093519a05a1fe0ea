#include "ZelkPluginTest.h"
#include "zelk-host/EventFormatter.h"

// A held chord comes out of the built bundle as the current pattern's arpeggio, at exact sample
// positions, through the real VST3 interface: the song goes in as the plug-in's state, the chord
// as note input, and the host plays from position 0.
//
// 48 kHz at 120 bpm: a step (a sixteenth) is 6000 samples and a hundredth of a step 60. The
// current pattern "Four" has four steps, so it repeats every 24000 samples, eight times in two
// bars. Held notes, low to high: 1 = C4 (60), 2 = E4 (64), 3 = G4 (67).
//   row 0  note 1, velocity 100, gate 50
//   row 1  note 2, velocity 90, gate 100: ends where row 2's step begins
//   row 2  note 3 up an octave, velocity 80, gate 75, starting 20 hundredths late: 75 + 20 stays
//          within the step, so the gate is kept
//   row 3  notes 1 and 3, velocity 127, gate 50, two repeats: 50 / 2 = 25 hundredths apart and
//          long; at hundredth 25 the first notes end before the repeats start

namespace
{
    const char* const songDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<zelk-song version="1.0.0" id="0d4f5c2e-8a61-4b7e-9f3a-2c5d7e9a1b40" name="Arpeggio test" bpm="120.0" speed="1.0"
           holdMode="0" globalPatternSettings="0" offlineDelaySteps="25" startPos="2" currentPattern="1">
  <pattern id="5b0e1d7c-3f2a-4c89-a6d4-7e1b9c0f2a31" name="Other" steps="16" noteNotFound="3" notePriority="2">
    <row no="0" vel="50"><col no="0" note="1"/></row>
  </pattern>
  <pattern id="c8a3f6e1-9d2b-4e70-b5c4-1f8a6d3e9b72" name="Four" steps="4" moveLeftWhenNoteReleased="1"
           noteNotFound="1" notePriority="1" shuffle="0" gateAdjust="0" adjustNoteLengthForOffsets="1">
    <row no="0" vel="100" gate="50"><col no="0" note="1"/></row>
    <row no="1" vel="90"><col no="0" note="2"/></row>
    <row no="2" vel="80" gate="75" startOffset="20"><col no="0" note="3" trans="12"/></row>
    <row no="3" vel="127" gate="50" repeat="2"><col no="0" note="1"/><col no="1" note="3"/></row>
  </pattern>
</zelk-song>
)";

    constexpr int inputVelocity = 33;
    constexpr juce::int64 twoBars = 192000;
    constexpr juce::int64 cycleLength = 24000;

    struct Expected
    {
        juce::int64 sample;    // inside the four-step cycle
        bool noteOn;
        int note;
        int velocity;
    };

    // One pass through the pattern, worked out by hand from the rows above.
    const Expected oneCycle[] = {
        {     0, true,  60, 100 },   // row 0 at (0, 0)
        {  3000, false, 60,   0 },   // (0, 50)
        {  6000, true,  64,  90 },   // row 1 at (1, 0)
        { 12000, false, 64,   0 },   // (2, 0)
        { 13200, true,  79,  80 },   // row 2 at (2, 20)
        { 17700, false, 79,   0 },   // (2, 95)
        { 18000, true,  60, 127 },   // row 3 at (3, 0)
        { 18000, true,  67, 127 },
        { 19500, false, 60,   0 },   // (3, 25): the first notes end ...
        { 19500, false, 67,   0 },
        { 19500, true,  60, 127 },   // ... before their repeats start
        { 19500, true,  67, 127 },
        { 21000, false, 60,   0 },   // (3, 50)
        { 21000, false, 67,   0 },
    };

    std::vector<std::string> describe (const std::vector<TimedMidiMessage>& events)
    {
        std::vector<std::string> lines;

        for (const auto& e : events)
            lines.push_back (std::to_string (e.samplePosition) + " " + EventFormatter::describeMessage (e.message).toStdString());

        return lines;
    }

    std::vector<TimedMidiMessage> expectedOverTwoBars()
    {
        std::vector<TimedMidiMessage> events;

        for (juce::int64 cycleStart = 0; cycleStart < twoBars; cycleStart += cycleLength)
            for (const auto& e : oneCycle)
                events.push_back ({ e.noteOn ? juce::MidiMessage::noteOn (1, e.note, (juce::uint8) e.velocity)
                                             : juce::MidiMessage::noteOff (1, e.note, (juce::uint8) 0),
                                    cycleStart + e.sample });

        return events;
    }

    struct BlockCase
    {
        int blockSize;
        int tolerance;    // samples
    };

    void PrintTo (const BlockCase& c, std::ostream* os)    { *os << "blocks of " << c.blockSize; }

    class Arpeggio : public ZelkPluginTest,
                     public testing::WithParamInterface<BlockCase>
    {
    protected:
        std::vector<TimedMidiMessage> renderHeldChord (int blockSize)
        {
            plugin().setPluginState (bytesOf (songDocument));

            auto renderer = createRenderer (Timeline(), BlockPlan::fixed (blockSize));

            for (auto note : { 60, 64, 67 })
                renderer->addInput (juce::MidiMessage::noteOn (1, note, (juce::uint8) inputVelocity), 0);

            renderer->renderUntil (twoBars);
            return renderer->getOutput();
        }
    };
}

TEST_P (Arpeggio, aHeldChordPlaysTheCurrentPatternAtTheSamplesWorkedOutByHand)
{
    const auto& c = GetParam();
    const auto output = renderHeldChord (c.blockSize);
    const auto expected = expectedOverTwoBars();

    // Exactly the table: on a failure the two lists show where they part.
    if (c.tolerance == 0)
    {
        EXPECT_EQ (describe (output), describe (expected));
    }

    ASSERT_EQ (output.size(), expected.size());

    for (size_t i = 0; i < output.size(); ++i)
    {
        EXPECT_EQ (EventFormatter::describeMessage (output[i].message), EventFormatter::describeMessage (expected[i].message))
            << "event " << i;
        EXPECT_LE (std::abs (output[i].samplePosition - expected[i].samplePosition), c.tolerance) << "event " << i;
    }

    for (const auto& e : output)
    {
        EXPECT_FALSE (e.message.isNoteOn() && e.message.getVelocity() == inputVelocity)
            << "an input note reached the output at " << e.samplePosition;
    }
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, Arpeggio, testing::Values (BlockCase { 512, 0 }, BlockCase { 64, 1 }, BlockCase { 441, 1 }),
                          [] (const testing::TestParamInfo<BlockCase>& testCase) { return "blocksOf" + std::to_string (testCase.param.blockSize); });
