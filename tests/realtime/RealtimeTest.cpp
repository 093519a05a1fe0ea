#include "RealtimeProbe.h"
#include "unit/TestSupport.h"
#include "unit/Workload.h"
#include "core/ZelkAudioProcessor.h"
#include <gtest/gtest.h>

namespace
{
    class Realtime : public testing::TestWithParam<std::tuple<Workload, int>>
    {
    protected:
        ScopedTemporaryHome home;
        ZelkAudioProcessor processor;
    };
}

TEST_P (Realtime, steadyStateBlocksNeitherAllocateNorLockAnythingButTheEnginesLocks)
{
    const auto& [workload, blockSize] = GetParam();
    auto& model = processor.getAppSettings();
    shapeCurrentPattern (model, workload);

    PlayingHost host (workload.bpm);
    processor.setPlayHead (&host);
    processor.setRateAndBufferSizeDetails (host.sampleRate, blockSize);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (65536);

    const auto samplesPerBar = (juce::int64) (host.sampleRate * 240.0 / workload.bpm);
    const auto warmUp = 4 * samplesPerBar;
    const auto end = warmUp + 16 * samplesPerBar;
    long allocations = 0;
    std::vector<const void*> lockedMutexes;

    for (; host.samplesPlayed < end; host.samplesPlayed += blockSize)
    {
        midi.clear();

        if (host.samplesPlayed == 0)
            addHeldNoteOns (midi, workload);

        const bool measured = host.samplesPlayed >= warmUp;

        if (measured)
            RealtimeProbe::arm();

        processor.processBlock (audio, midi);

        if (measured)
        {
            const auto report = RealtimeProbe::disarm();
            allocations += report.allocations;
            lockedMutexes.insert (lockedMutexes.end(), report.mutexes.begin(), report.mutexes.begin() + (long) report.numMutexes);
            ASSERT_EQ (report.otherMutexes, 0);
        }
    }

    processor.setPlayHead (nullptr);

    EXPECT_EQ (allocations, 0);

    // The engine's lock, or the display queue's lock inside UiSync.
    const auto isAllowed = [&model] (const void* mutex)
    {
        const auto* address = static_cast<const char*> (mutex);
        const auto* uiSync = reinterpret_cast<const char*> (&model.uiSync);
        return mutex == &model.engine.engineLock || (address >= uiSync && address < uiSync + sizeof (UiSync));
    };

    for (const auto* mutex : lockedMutexes)
        EXPECT_TRUE (isAllowed (mutex)) << "a lock other than the engine's was taken on the audio thread";
}

INSTANTIATE_TEST_SUITE_P (Workloads, Realtime, testing::Combine (
    testing::Values (Workloads::idle, Workloads::chord, Workloads::heavy),
    testing::Values (32, 512, 2048)));
