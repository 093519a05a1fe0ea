// The engine's clock passes over the ticks at which nothing can happen. A subclass that watches
// the steps (the MIDI export's engine ends its notes at a step) must still see each step as the
// clock reaches it: the first tick that the clock hands on in every step.

#include "StepClockRecorder.h"
#include "Workload.h"
#include <gtest/gtest.h>
#include <map>

namespace
{
    using Tick = std::pair<int, int>;

    class WatchingEngine final : public ArpEngine
    {
    public:
        using ArpEngine::ArpEngine;

        std::vector<Tick> ticks;

    protected:
        void processTick (int step, int hundredth, int sampleOffset, EventList& events) override
        {
            ticks.push_back ({ step, hundredth });
            ArpEngine::processTick (step, hundredth, sampleOffset, events);
        }
    };

    std::map<int, int> firstHundredthOfEachStep (const std::vector<Tick>& ticks)
    {
        std::map<int, int> first;

        for (const auto& [step, hundredth] : ticks)
            first.emplace (step, hundredth);

        return first;
    }

    class TicksHandedOn : public testing::TestWithParam<double> {};
}

TEST_P (TicksHandedOn, aSubclassSeesTheFirstTickOfEveryStepTheClockReaches)
{
    const auto bpm = GetParam();
    ScopedTemporaryHome home;
    AppSettings model;
    shapeCurrentPattern (model, Workloads::chord);

    // The watching engine plays the live song on this thread, which holds the song lock for it.
    const AppSettings::SongLock songLock (model);

    // Notes that end inside their step, so that none waits for a tick beyond a block's end.
    {
        const AppSettings::ModelLock lock (model);

        for (auto* row : model.engine.getCurrentPattern()->getRows())
            raw (*row).gate = 50;
    }

    WatchingEngine engine (model, model.song);
    engine.setHeldNotes ({ 48, 53, 58 });

    // The same blocks through a clock that hands on every tick.
    StepClockRecorder clock;
    clock.offlineDelay = model.song.offlineDelaySteps;
    clock.startPos = model.song.startPos;

    const juce::Optional<juce::AudioPlayHead::PositionInfo> position (stoppedWithTempo (bpm));

    for (int block = 0; block < 200; ++block)
    {
        EventList events;
        engine.processBlock (position, 48000, 512, events);
        clock.runBlock (position, 48000, 512, bpm);
    }

    std::vector<Tick> everyTick;

    for (const auto& t : clock.ticks)
        everyTick.push_back ({ t.step, t.hundredth });

    ASSERT_GT (everyTick.size(), 1000u);
    EXPECT_EQ (firstHundredthOfEachStep (engine.ticks), firstHundredthOfEachStep (everyTick));
    EXPECT_LT (engine.ticks.size(), everyTick.size() / 4) << "the clock passes over most ticks";

    for (const auto& tick : engine.ticks)
        EXPECT_TRUE (std::binary_search (everyTick.begin(), everyTick.end(), tick)) << tick.first << "." << tick.second;
}

// At 120 bpm every step starts on its hundredth 0. At 14062.5 bpm a 512-sample block spans ten
// steps, of which the clock hands on six (its cap) and passes over the rest, so the next block
// starts in the middle of a step, often inside the pattern's 16 steps.
INSTANTIATE_TEST_SUITE_P (Tempos, TicksHandedOn, testing::Values (120.0, 14062.5));
