#pragma once

#include "TestSupport.h"
#include "core/engine/StepProcessor.h"
#include <functional>
#include <string>
#include <vector>

/** A step clock that records every tick it hands on and every hook call, and knows where each
    block lies on the host's sample timeline, so tests can check exact sample positions. */
class StepClockRecorder : public StepProcessor
{
public:
    using Position = juce::Optional<juce::AudioPlayHead::PositionInfo>;

    struct Tick
    {
        int step = 0;
        int hundredth = 0;
        int sampleOffset = 0;
        juce::int64 hostSample = 0;   // first sample of the block plus the offset

        juce::int64 index() const   { return (juce::int64) step * 100 + hundredth; }
    };

    /** Drives one block; the host timeline then moves on by its length. */
    void runBlock (const Position& hostPosition, int sampleRate, int blockLength, double songBpm,
                   double speed = 1.0, EventList events = {})
    {
        lastBlockEvents = std::move (events);
        processSteps (hostPosition, sampleRate, blockLength, true, songBpm, speed, pedalRunsArp, lastBlockEvents);
        blockStartSample += juce::jmax (0, blockLength);
    }

    static MidiMessageEx event (const juce::MidiMessage& m, int sample)
    {
        return MidiMessageEx (juce::MidiMessage (m, (double) sample));
    }

    static MidiMessageEx noteOn (int note, int sample, int channel = 1)
    {
        return event (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), sample);
    }

    static MidiMessageEx noteOff (int note, int sample, int channel = 1)
    {
        return event (juce::MidiMessage::noteOff (channel, note), sample);
    }

    static MidiMessageEx pedal (bool down, int sample)
    {
        return event (juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0), sample);
    }

    std::vector<Tick> ticks;
    std::vector<std::string> hookCalls;
    /** The releases that took effect before their step, to make room in the list. */
    std::vector<QuantisedNote> appliedEarly;
    std::function<void (int step, int hundredth)> onTick;
    bool pedalRunsArp = false;
    juce::int64 blockStartSample = 0;
    EventList lastBlockEvents;

protected:
    void beforeQuantiseInput (EventList&) override    { hookCalls.push_back ("before"); }
    void afterQuantiseInput (EventList&) override     { hookCalls.push_back ("after"); }

    void processTick (int step, int hundredth, int sampleOffset, EventList&) override
    {
        ticks.push_back ({ step, hundredth, sampleOffset, blockStartSample + sampleOffset });
        hookCalls.push_back ("tick");

        if (onTick)
            onTick (step, hundredth);
    }

    void quantisedNotesAdded (int oldCount, int newCount) override
    {
        hookCalls.push_back ("added " + std::to_string (oldCount) + " " + std::to_string (newCount));
    }

    void applyInputEarly (const QuantisedNote& release) override
    {
        appliedEarly.push_back (release);
    }
};
