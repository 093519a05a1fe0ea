/*
 * Drives StepClockRecorder block by block to check where the step clock puts its ticks on the
 * host's sample timeline. The cases cover the start wait for each start mode, loop and offline
 * delay, ticks before step 0, tempo and rate changes between blocks, rounding at block edges,
 * block-size independence, the order of the input hooks, and unusable or absurd tempos. Most tests
 * feed a fresh recorder through runBlock, which moves blockStartSample on by each block's length,
 * and compare its ticks or hook calls with numbers worked out from samplesPerStep = sampleRate *
 * 15 / bpm. findTick and expectConsecutive look at the tick list by its step * 100 + hundredth
 * index. The last suite runs the whole processor through ProcessorRunTest to check that a phrase
 * started by a key lands at the same sample whatever the block sizes.
 */
#include "EngineRunFixture.h"
#include "StepClockRecorder.h"
#include <gtest/gtest.h>
#include <cfloat>
#include <limits>
#include <random>

namespace
{
    using Position = StepClockRecorder::Position;
    using Tick = StepClockRecorder::Tick;

    // Unusable ppq, bpm and speed values for the start-wait and bad-clock tables.
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();

    // A playing host at 120 bpm with a loop flag and loop points in quarter notes; at four
    // sixteenths a quarter, points 8 and 16 are sixteenths 32 and 64.
    Position looping (double ppq, double loopStartPpq, double loopEndPpq, bool isLooping = true)
    {
        auto info = playingAt (ppq, 120.0);
        info.setIsLooping (isLooping);
        info.setLoopPoints (juce::AudioPlayHead::LoopPoints { loopStartPpq, loopEndPpq });
        return info;
    }

    // The looping flag is set but no loop points are given; the LoopingWithoutPoints case expects
    // tick 0 at once, as if there were no loop start to wait for.
    Position loopingWithoutPoints (double ppq)
    {
        auto info = playingAt (ppq, 120.0);
        info.setIsLooping (true);
        return info;
    }

    // Keeps the ppq and tempo but stops the transport, so the Stopped cases expect the offline
    // delay instead of a wait on the timeline.
    Position stoppedAt (double ppq)
    {
        auto info = playingAt (ppq, 120.0);
        info.setIsPlaying (false);
        return info;
    }

    // Playing with a tempo but no ppq; the PlayingWithoutPpq case expects the same 1500-sample
    // offline delay as a stopped host.
    Position playingWithoutPpq()
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        return info;
    }

    // Returns the first tick with this step and hundredth, or nullptr if the list has none.
    const Tick* findTick (const std::vector<Tick>& ticks, int step, int hundredth)
    {
        for (const auto& tick : ticks)
            if (tick.step == step && tick.hundredth == hundredth)
                return &tick;

        return nullptr;
    }

    // Every tick follows the one before it: none lost, none handed on twice.
    void expectConsecutive (const std::vector<Tick>& ticks)
    {
        // Compares combined indices, so (0, -99) right after (-1, 0) counts as consecutive: -99
        // follows -100. The ASSERT leaves this helper at the first gap or repeat, and the message
        // names the tick before it.
        for (size_t i = 1; i < ticks.size(); ++i)
            ASSERT_EQ (ticks[i].index(), ticks[i - 1].index() + 1) << "after tick " << ticks[i - 1].step
                                                                   << "." << ticks[i - 1].hundredth;
    }
}

//==============================================================================================
// Where step 0 falls on the first block. At 48 kHz and 120 bpm a sixteenth lasts 6000 samples.
struct StartWaitCase
{
    const char* name;
    Position position;
    // Start mode: 0 off, 1 every sixteenth, 2 every four, 3 every eight and 4 every sixteen
    // sixteenths of the host timeline, -1 the loop start; the case with 7 behaves as off.
    int startPos;
    // In hundredths of a sixteenth, used only when the host gives no playing position: 25 waits a
    // quarter step, 1500 samples at 6000 a step.
    double offlineDelay;
    double speed;
    // Host sample where tick (0, 0) is expected, counted from the first block's start.
    juce::int64 tickZeroSample;
};

class StartWait : public testing::TestWithParam<StartWaitCase> {};

TEST_P (StartWait, TickZeroFallsWhereTheWaitEnds)
{
    const auto& c = GetParam();
    StepClockRecorder clock;
    clock.startPos = c.startPos;
    clock.offlineDelay = c.offlineDelay;

    // Feeds the same position to every block while the recorder's timeline moves on by 512, until
    // a block starts 1024 samples past the expected tick, so that tick has been handed on by then.
    while (clock.blockStartSample < c.tickZeroSample + 1024)
        clock.runBlock (c.position, 48000, 512, 120.0, c.speed);

    const auto* tickZero = findTick (clock.ticks, 0, 0);
    ASSERT_NE (tickZero, nullptr);
    // The wait is rounded up to whole samples in floating point, which may land one sample off
    // where the exact wait is a whole number of samples.
    EXPECT_NEAR ((double) tickZero->hostSample, (double) c.tickZeroSample, 1.0);
    expectConsecutive (clock.ticks);
}

INSTANTIATE_TEST_SUITE_P (StepClock, StartWait, testing::Values (
    // Host at ppq 3.3, sixteenth 13.2: C = 14, and 16 is a multiple of 4, 8 and 16.
    StartWaitCase { "EverySixteenth",          playingAt (3.3, 120.0), 1, 25.0, 1.0, 4800 },
    StartWaitCase { "EveryFour",               playingAt (3.3, 120.0), 2, 25.0, 1.0, 16800 },
    StartWaitCase { "EveryEight",              playingAt (3.3, 120.0), 3, 25.0, 1.0, 16800 },
    StartWaitCase { "EverySixteen",            playingAt (3.3, 120.0), 4, 25.0, 1.0, 16800 },
    StartWaitCase { "Off",                     playingAt (3.3, 120.0), 0, 25.0, 1.0, 0 },
    StartWaitCase { "UnknownModeIsOff",        playingAt (3.3, 120.0), 7, 25.0, 1.0, 0 },
    // On a beat, sixteenth 16: every mode starts at once.
    StartWaitCase { "OnMultipleEverySixteenth", playingAt (4.0, 120.0), 1, 25.0, 1.0, 0 },
    StartWaitCase { "OnMultipleEveryFour",     playingAt (4.0, 120.0), 2, 25.0, 1.0, 0 },
    StartWaitCase { "OnMultipleEveryEight",    playingAt (4.0, 120.0), 3, 25.0, 1.0, 0 },
    StartWaitCase { "OnMultipleEverySixteen",  playingAt (4.0, 120.0), 4, 25.0, 1.0, 0 },
    // Sixteenth 16.4: C = 17.
    StartWaitCase { "PastMultipleEveryFour",   playingAt (4.1, 120.0), 2, 25.0, 1.0, 21600 },
    StartWaitCase { "PastMultipleEverySixteen", playingAt (4.1, 120.0), 4, 25.0, 1.0, 93600 },
    // Sixteenth -5.2: C = -5; the multiples are those of the host timeline.
    StartWaitCase { "NegativeEverySixteenth",  playingAt (-1.3, 120.0), 1, 25.0, 1.0, 1200 },
    StartWaitCase { "NegativeEveryFour",       playingAt (-1.3, 120.0), 2, 25.0, 1.0, 7200 },
    StartWaitCase { "NegativeEveryEight",      playingAt (-1.3, 120.0), 3, 25.0, 1.0, 31200 },
    StartWaitCase { "NegativeEverySixteen",    playingAt (-1.3, 120.0), 4, 25.0, 1.0, 31200 },
    // From the loop start; the loop runs from sixteenth 32 to 64.
    StartWaitCase { "LoopStartAhead",          looping (6.0, 8.0, 16.0), -1, 25.0, 1.0, 48000 },
    StartWaitCase { "LoopStartBehindEndAhead", looping (10.0, 8.0, 16.0), -1, 25.0, 1.0, 144000 },
    StartWaitCase { "PastLoopEnd",             looping (20.0, 8.0, 16.0), -1, 25.0, 1.0, 0 },
    StartWaitCase { "NotLooping",              looping (6.0, 8.0, 16.0, false), -1, 25.0, 1.0, 0 },
    StartWaitCase { "LoopingWithoutPoints",    loopingWithoutPoints (6.0), -1, 25.0, 1.0, 0 },
    // Host not playing: the offline delay in hundredths of a sixteenth.
    StartWaitCase { "StoppedOfflineDelay",     stoppedAt (3.3), 2, 25.0, 1.0, 1500 },
    StartWaitCase { "StoppedNoDelay",          stoppedAt (3.3), 2, 0.0, 1.0, 0 },
    StartWaitCase { "StoppedNegativeDelay",    stoppedAt (3.3), 2, -50.0, 1.0, 0 },
    StartWaitCase { "NoPosition",              Position(), 2, 25.0, 1.0, 1500 },
    StartWaitCase { "PlayingWithoutPpq",       playingWithoutPpq(), 2, 25.0, 1.0, 1500 },
    StartWaitCase { "PlayingAtNanPpq",         playingAt (notANumber, 120.0), 2, 25.0, 1.0, 1500 },
    // The wait counts sixteenths of the unscaled tempo, whatever the speed.
    StartWaitCase { "DoubleSpeed",             playingAt (3.3, 120.0), 2, 25.0, 2.0, 16800 },
    StartWaitCase { "HalfSpeed",               playingAt (3.3, 120.0), 2, 25.0, 0.5, 16800 },
    StartWaitCase { "ThreeQuarterSpeed",       playingAt (3.3, 120.0), 2, 25.0, 0.75, 16800 },
    StartWaitCase { "DoubleSpeedOffline",      stoppedAt (3.3), 2, 25.0, 2.0, 1500 }),
    [] (const testing::TestParamInfo<StartWaitCase>& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================================
TEST (StepClock, FirstOfflineBlockEnumeratesTheWaitTicks)
{
    // 44.1 kHz at 125 bpm: 5292 samples a step; an offline delay of 25 waits 1323 samples.
    StepClockRecorder clock;
    // The host is stopped, so the delay applies; the host tempo of 125 sets the step length, not
    // the song bpm of 90.
    clock.offlineDelay = 25.0;
    clock.runBlock (stoppedWithTempo (125.0), 44100, 512, 90.0);

    // A 25-hundredth wait puts the block start a quarter step before step 0, and the block covers
    // 512 / 5292 of a step.
    EXPECT_DOUBLE_EQ (clock.blockStartStep, -0.25);
    EXPECT_NEAR (clock.blockEndStep, -0.25 + 512.0 / 5292.0, 1e-12);

    // A tick lasts 52.92 samples and each offset is its exact position rounded up: tick -24 at
    // 52.92 gives 53, tick -16 at 476.28 gives 477, and tick -15 at 529.2 lies past the block.
    const int offsets[] = { 0, 53, 106, 159, 212, 265, 318, 371, 424, 477 };
    ASSERT_EQ (clock.ticks.size(), std::size (offsets));

    for (size_t i = 0; i < clock.ticks.size(); ++i)
    {
        EXPECT_EQ (clock.ticks[i].step, 0);
        // Before step 0 these ticks carry step 0 with negative hundredths, -25 up to -16.
        EXPECT_EQ (clock.ticks[i].hundredth, -25 + (int) i);
        EXPECT_EQ (clock.ticks[i].sampleOffset, offsets[i]);
    }

    clock.runBlock (stoppedWithTempo (125.0), 44100, 512, 90.0);
    ASSERT_EQ (clock.ticks.size(), 20u);
    EXPECT_EQ (clock.ticks[10].hundredth, -15);
    EXPECT_EQ (clock.ticks[10].sampleOffset, 18);   // at 529.2 samples from the first block start
}

TEST (StepClock, TicksBeforeStepZeroCarryNegativeValues)
{
    // A wait of one and a half steps: ticks -150 .. -1 come first.
    StepClockRecorder clock;
    // 150 hundredths are 1.5 steps, 9000 samples at 48 kHz and 120 bpm.
    clock.offlineDelay = 150.0;

    for (int block = 0; block < 20; ++block)
        clock.runBlock ({}, 48000, 512, 120.0);

    ASSERT_FALSE (clock.ticks.empty());
    // Index -150 splits as C++ integer division does, toward zero: step -1 and hundredth -50; -100
    // becomes (-1, 0) and -99 becomes (0, -99).
    EXPECT_EQ (clock.ticks.front().step, -1);
    EXPECT_EQ (clock.ticks.front().hundredth, -50);
    EXPECT_NE (findTick (clock.ticks, -1, 0), nullptr);
    EXPECT_NE (findTick (clock.ticks, 0, -99), nullptr);
    const auto* tickZero = findTick (clock.ticks, 0, 0);
    ASSERT_NE (tickZero, nullptr);
    EXPECT_NEAR ((double) tickZero->hostSample, 9000.0, 1.0);
    expectConsecutive (clock.ticks);
}

// A change of tempo or of sample rate between two blocks: the sample count no longer matches the
// steps played, so the second block starts where the first one ended.
struct ClockChange
{
    const char* name;
    double bpm;
    int sampleRate;
};

// gtest prints a parameter through a PrintTo overload found by argument lookup, so a failure names
// the case instead of dumping its bytes.
static void PrintTo (const ClockChange& c, std::ostream* os)    { *os << c.name; }

class ClockChangeBetweenBlocks : public testing::TestWithParam<ClockChange> {};

TEST_P (ClockChangeBetweenBlocks, GoesOnFromThePreviousBlockEnd)
{
    const auto& c = GetParam();
    StepClockRecorder clock;

    for (int block = 0; block < 30; ++block)
        clock.runBlock (playingAt (0.0, 125.0), 44100, 512, 125.0);

    const auto firstEnd = clock.blockEndStep;
    clock.runBlock (playingAt (0.0, c.bpm), c.sampleRate, 512, 125.0);

    // Exact equality: the step position is carried over from the last block, not worked out again
    // from the samples played.
    EXPECT_EQ (clock.blockStartStep, firstEnd);
    // The tempo follows the host bpm, not the song bpm of 125 that runBlock is given.
    EXPECT_EQ (clock.tempo, c.bpm);
    // For the Tempo case, 44100 * 15 / 97.3 is about 6798.6 samples a step.
    EXPECT_DOUBLE_EQ (clock.samplesPerStep, c.sampleRate * 15.0 / c.bpm);
    expectConsecutive (clock.ticks);
}

INSTANTIATE_TEST_SUITE_P (StepClock, ClockChangeBetweenBlocks, testing::Values (
    ClockChange { "Tempo",             97.3,  44100 },
    ClockChange { "SampleRateUp",      125.0, 192000 },
    ClockChange { "SampleRateDown",    125.0, 22050 },
    ClockChange { "TempoAndRate",      140.0, 48000 }),
    [] (const testing::TestParamInfo<ClockChange>& testInfo) { return std::string (testInfo.param.name); });

// Random blocks with the tempo, the sample rate or both changing now and then.
struct ChangingClock
{
    const char* name;
    bool tempoChanges;
    bool rateChanges;
};

static void PrintTo (const ChangingClock& c, std::ostream* os)    { *os << c.name; }

class ClockChanges : public testing::TestWithParam<ChangingClock> {};

TEST_P (ClockChanges, LoseAndRepeatNoTick)
{
    const auto& c = GetParam();
    // A fixed seed gives the same 3000 blocks on every run, so a failure can be repeated.
    std::mt19937 random (4711);
    std::uniform_real_distribution<double> bpms (40.0, 300.0);
    std::uniform_int_distribution<int> lengths (1, 2048);
    const int rates[] = { 44100, 48000, 96000, 192000 };
    std::uniform_int_distribution<size_t> rateIndexes (0, std::size (rates) - 1);
    StepClockRecorder clock;
    clock.offlineDelay = 25.0;
    auto bpm = 120.0;
    auto rate = 44100;

    for (int block = 0; block < 3000; ++block)
    {
        const auto length = lengths (random);
        // A new tempo every third block and a new rate every fifth, when the case allows; the host
        // stays stopped, so the 25-hundredth offline delay starts the clock.
        bpm = c.tempoChanges && block % 3 == 0 ? bpms (random) : bpm;
        rate = c.rateChanges && block % 5 == 0 ? rates[rateIndexes (random)] : rate;
        const auto ticksBefore = clock.ticks.size();
        clock.runBlock (stoppedWithTempo (bpm), rate, length, 120.0);

        // Every offset must lie in 0 .. length - 1 however the step length changed, even for
        // blocks of one sample.
        for (auto i = ticksBefore; i < clock.ticks.size(); ++i)
            ASSERT_TRUE (juce::isPositiveAndBelow (clock.ticks[i].sampleOffset, length));
    }

    ASSERT_GT (clock.ticks.size(), 1000u);
    // The list starts at the first tick of the wait, index -25.
    EXPECT_EQ (clock.ticks.front().index(), -25);
    expectConsecutive (clock.ticks);
}

INSTANTIATE_TEST_SUITE_P (StepClock, ClockChanges, testing::Values (
    ChangingClock { "Tempo", true, false },
    ChangingClock { "SampleRate", false, true },
    ChangingClock { "TempoAndSampleRate", true, true }),
    [] (const testing::TestParamInfo<ChangingClock>& testInfo) { return std::string (testInfo.param.name); });

TEST (StepClock, TickWithHundredth99ReachedByTwoBlocksIsProcessedOnce)
{
    // After the tempo change the third block starts a fraction of a sample before the second
    // one ended (the carried sample count is truncated), so both reach tick (0, 99).
    StepClockRecorder clock;
    // 4708 samples at 5292 a step end near step 0.8896; at 130 bpm a step lasts about 5088.5
    // samples, so the next 512 reach about 0.9903.
    clock.runBlock (playingAt (0.0, 125.0), 44100, 4708, 125.0);
    clock.runBlock (playingAt (0.0, 130.0), 44100, 512, 125.0);
    // The last tick the second block reaches, found with the ten-thousandth-of-a-step tolerance at
    // the block end.
    const auto secondBlockLastTick = std::floor ((clock.blockEndStep - 0.0001) * 100.0);
    clock.runBlock (playingAt (0.0, 130.0), 44100, 512, 125.0);
    // The first tick the third block reaches, found with the same tolerance at its start.
    const auto thirdBlockFirstTick = std::ceil ((clock.blockStartStep - 0.0001) * 100.0);

    // Both asserts hold only when the two blocks overlap on tick (0, 99), the case the count below
    // is about.
    ASSERT_LE (thirdBlockFirstTick, 99.0);
    ASSERT_GE (secondBlockLastTick, 99.0);

    int count = 0;

    for (const auto& tick : clock.ticks)
        count += (tick.step == 0 && tick.hundredth == 99) ? 1 : 0;

    EXPECT_EQ (count, 1);
    EXPECT_NE (findTick (clock.ticks, 1, 0), nullptr);
    expectConsecutive (clock.ticks);
}

//==============================================================================================
// Offsets outside the block are handed on at its nearest sample.
TEST (StepClock, TickJustBeforeTheBlockStartGoesToSampleZero)
{
    // 192 kHz at 60 bpm: 48000 samples a step, so the tolerance of a ten-thousandth of a step
    // is 4.8 samples. Tick (0, 1) falls at sample 480; the second block starts at 482.
    StepClockRecorder clock;
    // This block ends at step 482 / 48000, about 0.01004, which is less than the tolerance past
    // tick (0, 1) at 0.01, so only tick 0 is handed on.
    clock.runBlock (playingAt (0.0, 60.0), 192000, 482, 60.0);
    ASSERT_EQ (clock.ticks.size(), 1u);

    clock.runBlock (playingAt (0.0, 60.0), 192000, 512, 60.0);
    ASSERT_GE (clock.ticks.size(), 2u);
    EXPECT_EQ (clock.ticks[1].index(), 1);
    // Tick (0, 1) lies 2 samples before this block's start and is clamped to offset 0.
    EXPECT_EQ (clock.ticks[1].sampleOffset, 0);
}

TEST (StepClock, TickLessThanASampleBeforeTheBlockEndGoesToTheLastSample)
{
    // 5292 samples a step: tick (0, 7) falls at sample 370.44, computed as offset 371 in a
    // block of 371 samples.
    StepClockRecorder clock;
    // The block end at 371 / 5292, about 0.0701 of a step, still reaches tick 7 after the
    // tolerance is taken off, so ticks 0 to 7 come in this block.
    clock.runBlock (playingAt (0.0, 125.0), 44100, 371, 125.0);
    ASSERT_EQ (clock.ticks.size(), 8u);
    EXPECT_EQ (clock.ticks.back().index(), 7);
    // The rounded-up offset 371 is clamped to the block's last sample.
    EXPECT_EQ (clock.ticks.back().sampleOffset, 370);

    clock.runBlock (playingAt (0.0, 125.0), 44100, 512, 125.0);
    // Tick 8 comes next, so tick 7 was not handed on a second time.
    EXPECT_EQ (clock.ticks[8].index(), 8);
}

//==============================================================================================
// Ten seconds of host time give the same ticks whatever the block sizes.
class BlockSizeInvariance : public testing::TestWithParam<int> {};

namespace
{
    // Renders exactly 441000 host samples from a playing host at 133 bpm with start mode every
    // four, taking block lengths from the callback.
    std::vector<Tick> renderTenSeconds (const std::function<int()>& nextBlockLength)
    {
        StepClockRecorder clock;
        clock.startPos = 2;
        constexpr int sampleRate = 44100;
        constexpr double bpm = 133.0;

        while (clock.blockStartSample < 10 * sampleRate)
        {
            // The last block is cut short so the render ends at ten seconds whatever the lengths.
            const auto length = (int) juce::jmin ((juce::int64) nextBlockLength(), 10 * sampleRate - clock.blockStartSample);
            // Moves the host ppq on by the samples already rendered, from 3.3 (sixteenth 13.2), so
            // each block gets a position that matches its place on the timeline.
            const auto ppq = 3.3 + (double) clock.blockStartSample / sampleRate * bpm / 60.0;
            // The song bpm of 120 is passed, but the host's 133 sets the clock.
            clock.runBlock (playingAt (ppq, bpm), sampleRate, length, 120.0);
        }

        return clock.ticks;
    }
}

TEST_P (BlockSizeInvariance, SameTicksAtTheSameSamples)
{
    // Reference in blocks of 512; a parameter of 0 means random lengths 1 .. 4096 from a fixed
    // seed.
    const auto reference = renderTenSeconds ([] { return 512; });
    std::mt19937 random (1234);
    std::uniform_int_distribution<int> mixed (1, 4096);
    const auto blockLength = GetParam();
    const auto ticks = renderTenSeconds ([&] { return blockLength > 0 ? blockLength : mixed (random); });

    // 10 s at 133 bpm: about 88.7 steps, the first 2.8 of them the wait until sixteenth 16.
    ASSERT_GT (reference.size(), 8800u);
    // Same number of ticks and the same indices in order, each within one sample of the reference.
    ASSERT_EQ (ticks.size(), reference.size());

    for (size_t i = 0; i < ticks.size(); ++i)
    {
        ASSERT_EQ (ticks[i].index(), reference[i].index()) << "tick " << i;
        ASSERT_NEAR ((double) ticks[i].hostSample, (double) reference[i].hostSample, 1.0)
            << "tick " << ticks[i].step << "." << ticks[i].hundredth;
    }
}

INSTANTIATE_TEST_SUITE_P (StepClock, BlockSizeInvariance, testing::Values (1, 64, 441, 512, 4096, 0),
                          [] (const testing::TestParamInfo<int>& testInfo)
                          {
                              return testInfo.param > 0 ? "Blocks" + std::to_string (testInfo.param) : std::string ("RandomMix");
                          });

//==============================================================================================
// Input and hooks.
TEST (StepClock, HooksRunAroundTheQuantisingBeforeTheTicks)
{
    StepClockRecorder clock;
    // A controller at sample 5 and a note-on at 10: only the note-on is counted, so the quantised
    // list grows from 0 to 1 between the before and after hooks, and all three come ahead of the
    // first tick.
    clock.runBlock (playingAt (0.0, 125.0), 44100, 512, 125.0, 1.0,
                    { StepClockRecorder::event (juce::MidiMessage::controllerEvent (1, 7, 100), 5),
                      StepClockRecorder::noteOn (60, 10) });

    ASSERT_GE (clock.hookCalls.size(), 4u);
    EXPECT_EQ (clock.hookCalls[0], "before");
    EXPECT_EQ (clock.hookCalls[1], "added 0 1");
    EXPECT_EQ (clock.hookCalls[2], "after");
    EXPECT_EQ (clock.hookCalls[3], "tick");
}

struct InputCase
{
    const char* name;
    bool pedalRunsArp;
    std::vector<juce::MidiMessage> messages;
    bool quantisingRuns;
};

class ClockInput : public testing::TestWithParam<InputCase> {};

TEST_P (ClockInput, QuantisingRunsOnlyForNoteOrRunArpPedalInput)
{
    const auto& c = GetParam();
    StepClockRecorder clock;
    clock.pedalRunsArp = c.pedalRunsArp;
    EventList events;

    for (const auto& m : c.messages)
        events.push_back (StepClockRecorder::event (m, 0));

    clock.runBlock (playingAt (0.0, 125.0), 44100, 64, 125.0, 1.0, events);

    // Quantising ran if the first recorded hook is "before"; in a block without it, the first
    // entry, if any, is a tick.
    const auto ran = ! clock.hookCalls.empty() && clock.hookCalls.front() == "before";
    EXPECT_EQ (ran, c.quantisingRuns);
}

// In these cases note-ons and note-offs of any channel start quantising alone; controller 64
// starts it, pressed or released, only with pedalRunsArp set; controller 7, pitch bend and an
// empty list do not.
INSTANTIATE_TEST_SUITE_P (StepClock, ClockInput, testing::Values (
    InputCase { "NoteOn",             false, { juce::MidiMessage::noteOn (3, 60, (juce::uint8) 1) }, true },
    InputCase { "NoteOffAlone",       false, { juce::MidiMessage::noteOff (16, 60) }, true },
    InputCase { "Controller",         false, { juce::MidiMessage::controllerEvent (1, 7, 1) }, false },
    InputCase { "PitchBend",          false, { juce::MidiMessage::pitchWheel (1, 100) }, false },
    InputCase { "PedalThru",          false, { juce::MidiMessage::controllerEvent (1, 64, 127) }, false },
    InputCase { "PedalRunsArpDown",   true,  { juce::MidiMessage::controllerEvent (1, 64, 127) }, true },
    InputCase { "PedalRunsArpUp",     true,  { juce::MidiMessage::controllerEvent (9, 64, 0) }, true },
    InputCase { "Nothing",            true,  {}, false }),
    [] (const testing::TestParamInfo<InputCase>& testInfo) { return std::string (testInfo.param.name); });

TEST (StepClock, ResetMakesTheNextBlockAFirstBlock)
{
    StepClockRecorder clock;

    for (int block = 0; block < 10; ++block)
        clock.runBlock (playingAt (0.0, 125.0), 44100, 512, 125.0);

    // The counter is 0 on the first block, so ten blocks leave it at 9.
    EXPECT_EQ (clock.blockCounter, 9);
    // The next block counts as a first block again: its counter is 0, and a stopped host with a
    // delay of 25 starts the wait over at index -25.
    clock.resetClock();
    // The recorder's own tick list is cleared by hand so that front() is the first tick after the
    // reset.
    clock.ticks.clear();
    clock.offlineDelay = 25.0;
    clock.runBlock (stoppedWithTempo (125.0), 44100, 512, 125.0);

    EXPECT_EQ (clock.blockCounter, 0);
    ASSERT_FALSE (clock.ticks.empty());
    EXPECT_EQ (clock.ticks.front().index(), -25);
}

//==============================================================================================
// Unusable tempos and sample rates.
struct BadClockCase
{
    const char* name;
    Position position;
    int sampleRate;
    int blockLength;
    double songBpm;
    double speed;
    bool fallsBackToSongBpm;   // else the clock does not run at all
};

class BadClock : public testing::TestWithParam<BadClockCase> {};

TEST_P (BadClock, NeverReachesTheClockDivisions)
{
    const auto& c = GetParam();
    // The reference runs with no host position at 44.1 kHz, 512 samples and song bpm 120, the
    // setup every fallback case matches once its host bpm is dropped.
    StepClockRecorder clock, reference;

    for (int block = 0; block < 40; ++block)
    {
        // A note-on in the first block, so a clock that ran at all would show hooks and a
        // quantised note.
        const auto events = block == 0 ? EventList { StepClockRecorder::noteOn (60, 0) } : EventList {};
        clock.runBlock (c.position, c.sampleRate, c.blockLength, c.songBpm, c.speed, events);
        reference.runBlock ({}, 44100, 512, 120.0, 1.0, events);
    }

    if (c.fallsBackToSongBpm)
    {
        // Fallback: the unusable host bpm is replaced by the song bpm, giving ticks at exactly the
        // reference's samples.
        ASSERT_EQ (clock.ticks.size(), reference.ticks.size());

        for (size_t i = 0; i < clock.ticks.size(); ++i)
            EXPECT_EQ (clock.ticks[i].hostSample, reference.ticks[i].hostSample);

        EXPECT_EQ (clock.tempo, 120.0);
        return;
    }

    // A clock that never ran keeps its first state: no ticks, hooks or quantised notes despite the
    // note-on, blockCounter INT_MIN and every rate zero.
    EXPECT_TRUE (clock.ticks.empty());
    EXPECT_TRUE (clock.hookCalls.empty());
    EXPECT_TRUE (clock.quantisedNotes.empty());
    EXPECT_EQ (clock.blockCounter, INT_MIN);
    EXPECT_EQ (clock.samplesPerStep, 0.0);
    EXPECT_EQ (clock.secondsPerStep, 0.0);
    EXPECT_EQ (clock.samplesPerMs, 0.0);
}

// Each unusable value alone: a host bpm of zero, below zero, NaN or infinite falls back; a song
// bpm like that with no usable host bpm, a sample rate, speed or block length at or below zero,
// NaN or infinite, and DBL_MAX at speed 2 stop the clock.
INSTANTIATE_TEST_SUITE_P (StepClock, BadClock, testing::Values (
    BadClockCase { "HostBpmZero",        playingAt (0.0, 0.0),  44100, 512, 120.0, 1.0, true },
    BadClockCase { "HostBpmNegative",    playingAt (0.0, -120.0), 44100, 512, 120.0, 1.0, true },
    BadClockCase { "HostBpmNan",         playingAt (0.0, notANumber),  44100, 512, 120.0, 1.0, true },
    BadClockCase { "HostBpmInfinite",    playingAt (0.0, infinity),  44100, 512, 120.0, 1.0, true },
    BadClockCase { "HostBpmMinusInfinite", playingAt (0.0, -infinity), 44100, 512, 120.0, 1.0, true },
    BadClockCase { "SongBpmZero",        Position(), 44100, 512, 0.0, 1.0, false },
    BadClockCase { "SongBpmNegative",    Position(), 44100, 512, -120.0, 1.0, false },
    BadClockCase { "SongBpmNan",         Position(), 44100, 512, notANumber, 1.0, false },
    BadClockCase { "SongBpmInfinite",    Position(), 44100, 512, infinity, 1.0, false },
    BadClockCase { "BothBpmsNan",        playingAt (0.0, notANumber), 44100, 512, notANumber, 1.0, false },
    BadClockCase { "HostBpmZeroSongNan", playingAt (0.0, 0.0), 44100, 512, notANumber, 1.0, false },
    BadClockCase { "SampleRateZero",     Position(), 0, 512, 120.0, 1.0, false },
    BadClockCase { "SampleRateNegative", Position(), -44100, 512, 120.0, 1.0, false },
    BadClockCase { "SpeedZero",          Position(), 44100, 512, 120.0, 0.0, false },
    BadClockCase { "SpeedNegative",      Position(), 44100, 512, 120.0, -1.0, false },
    BadClockCase { "SpeedNan",           Position(), 44100, 512, 120.0, notANumber, false },
    BadClockCase { "SpeedInfinite",      Position(), 44100, 512, 120.0, infinity, false },
    BadClockCase { "TempoOverflows",     Position(), 44100, 512, DBL_MAX, 2.0, false },
    BadClockCase { "NegativeBlockLength", Position(), 44100, -512, 120.0, 1.0, false }),
    [] (const testing::TestParamInfo<BadClockCase>& testInfo) { return std::string (testInfo.param.name); });

TEST (StepClock, UnusableBlocksLeaveTheClockWhereItWas)
{
    StepClockRecorder clock;
    const auto good = playingAt (0.0, 125.0);

    for (int block = 0; block < 30; ++block)
    {
        // Blocks 10 to 14 carry NaN for both bpms, so the clock skips them while the recorder's
        // timeline still moves on 512 samples each.
        const auto usable = block < 10 || block >= 15;
        clock.runBlock (usable ? good : playingAt (0.0, notANumber), 44100, 512, usable ? 125.0 : notANumber);
    }

    // The clock stood still for five blocks, so its ticks after them come 2560 samples later.
    ASSERT_FALSE (clock.ticks.empty());
    expectConsecutive (clock.ticks);
    // 25 usable blocks, counted from 0.
    EXPECT_EQ (clock.blockCounter, 24);
    const auto* stepOne = findTick (clock.ticks, 1, 0);
    ASSERT_NE (stepOne, nullptr);
    // Step 1 at 5292 samples would fall in block 10, which spans 5120 .. 5631; the five skipped
    // blocks push it to 7852, in block 15.
    EXPECT_EQ (stepOne->hostSample, 5292 + 5 * 512);
}

struct AbsurdCase
{
    const char* name;
    double bpm;
    int blockLength;
    int blocks;
};

class AbsurdTempo : public testing::TestWithParam<AbsurdCase> {};

TEST_P (AbsurdTempo, TicksPerBlockStayWithinTheCap)
{
    const auto& c = GetParam();
    StepClockRecorder clock;
    // One tick a sample plus a step's worth, never more than 65536; the clock stops before the
    // first tick of a step, so up to a step's worth less.
    const auto cap = (size_t) juce::jmin (c.blockLength + 100, 65536);
    size_t mostInABlock = 0;

    for (int block = 0; block < c.blocks; ++block)
    {
        const auto before = clock.ticks.size();
        // ppq 0 each block at the given host bpm; at 1e9 bpm a step lasts 44100 * 15 / 1e9
        // samples, far less than one.
        clock.runBlock (playingAt (0.0, c.bpm), 44100, c.blockLength, 120.0);
        mostInABlock = juce::jmax (mostInABlock, clock.ticks.size() - before);

        for (auto i = before; i < clock.ticks.size(); ++i)
            ASSERT_TRUE (juce::isPositiveAndBelow (clock.ticks[i].sampleOffset, c.blockLength));

        if (clock.ticks.size() > before)
        {
            EXPECT_EQ (clock.ticks.back().hundredth, 99) << "a step the clock entered is finished, block " << block;
        }
    }

    EXPECT_LE (mostInABlock, cap);
    // Some block holds at least cap - 99 ticks, so the cap is reached and not only kept.
    EXPECT_GT (mostInABlock + 100, cap);

    // Ticks beyond the cap are left out, so indices only have to rise, not follow one another.
    for (size_t i = 1; i < clock.ticks.size(); ++i)
        ASSERT_GT (clock.ticks[i].index(), clock.ticks[i - 1].index());
}

// HugeBlocks: 1e8 samples at 5292 a step are about 18900 steps, far beyond 65536 ticks, so the cap
// of 65536 applies; blocks of one sample have a cap of 101.
INSTANTIATE_TEST_SUITE_P (StepClock, AbsurdTempo, testing::Values (
    AbsurdCase { "Bpm1e9Blocks512",   1.0e9,   512,       50 },
    AbsurdCase { "Bpm1e9Blocks1",     1.0e9,   1,         50 },
    AbsurdCase { "Bpm1e15Blocks4096", 1.0e15,  4096,      50 },
    AbsurdCase { "Bpm1e300",          1.0e300, 512,       50 },
    AbsurdCase { "HugeBlocks",        125.0,   100000000, 3 }),
    [] (const testing::TestParamInfo<AbsurdCase>& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================================
// Through the processor: when the start wait aims at no point of the host's timeline (start
// quantise off while the transport plays, or the offline delay while it stands still), step 0
// falls at the key that starts the phrase, plus the delay, in blocks of any size. C E G are held
// from 0 and let go at 30000, which stops the arpeggiator; pressed again at 40000 they start a new
// phrase. Row r plays held note r mod 3 + 1, so the phrase's steps play C, E, G, C.
namespace
{
    struct PhraseStartCase
    {
        const char* name;
        std::vector<int> blockSizes;
        bool hostPlaying;
        int offlineDelay;
        // Sample where the phrase's step 0 and its first C are expected.
        juce::int64 stepZero;
    };

    void PrintTo (const PhraseStartCase& c, std::ostream* os)    { *os << c.name; }

    class PhraseStart : public ProcessorRunTest,
                        public testing::WithParamInterface<PhraseStartCase> {};
}

TEST_P (PhraseStart, stepZeroFallsAtTheKeyWhateverTheBlockSize)
{
    const auto& c = GetParam();
    blockSizes = c.blockSizes;
    host.playing = c.hostPlaying;

    {
        // Start quantise off and the delay in hundredths of a step, set under the song edit lock
        // as other model changes are.
        const AppSettings::SongEdit edit (model());
        model().song.startPos = 0;
        model().song.offlineDelaySteps = c.offlineDelay;
    }

    for (int row = 0; row < Pattern::numRows; ++row)
        setRowNotes (0, row, { row % 3 + 1 });

    for (auto note : { 60, 64, 67 })
    {
        press (note, 0);
        release (note, 30000);
        press (note, 40000);
    }

    // Renders one sample past where the fourth note is expected.
    const auto out = playUntil (c.stepZero + at (3) + 1);
    const auto s = c.stepZero;

    // Only note-ons from 35000 count, which leaves out the first phrase; 41500 is 40000 plus a
    // quarter of a 6000-sample step for the delay of 25.
    EXPECT_EQ (noteOnsFrom (out, 35000), (std::vector<std::string> { "60@" + std::to_string (s), "64@" + std::to_string (s + at (1)),
                                                                     "67@" + std::to_string (s + at (2)), "60@" + std::to_string (s + at (3)) }));
}

// The list {3000, 17, 0} mixes a zero-length block with odd lengths; a playing host with start
// quantise off and a stopped host without delay both start at the key, 40000.
INSTANTIATE_TEST_SUITE_P (StartQuantiseOff, PhraseStart, testing::Values (
    PhraseStartCase { "blocksOf512",            { 512 },         true,  0,  40000 },
    PhraseStartCase { "blocksOf4096",           { 4096 },        true,  0,  40000 },
    PhraseStartCase { "blocksOf1000",           { 1000 },        true,  0,  40000 },
    PhraseStartCase { "blocksOfOddSizes",       { 3000, 17, 0 }, true,  0,  40000 },
    PhraseStartCase { "stoppedWithoutDelay",    { 4096 },        false, 0,  40000 },
    PhraseStartCase { "stoppedWithADelay",      { 512 },         false, 25, 41500 },
    PhraseStartCase { "stoppedWithADelayInLongBlocks", { 4096 }, false, 25, 41500 }),
    [] (const testing::TestParamInfo<PhraseStartCase>& testInfo) { return std::string (testInfo.param.name); });
