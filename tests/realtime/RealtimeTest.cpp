#include "RealtimeProbe.h"
#include "unit/TestSupport.h"
#include "core/ZelkAudioProcessor.h"
#include <gtest/gtest.h>

namespace
{
    /** A host transport that plays from the start at a fixed tempo. */
    class PlayingHost : public juce::AudioPlayHead
    {
    public:
        explicit PlayingHost (double tempo) : bpm (tempo) {}

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setIsPlaying (true);
            info.setTimeInSamples (samplesPlayed);
            info.setPpqPosition ((double) samplesPlayed / sampleRate * bpm / 60.0);
            return info;
        }

        double bpm;
        double sampleRate = 48000.0;
        juce::int64 samplesPlayed = 0;
    };

    struct Workload
    {
        const char* name;
        double bpm;
        float speed;
        int heldNotes;
        int columns;
        int repeat;
        bool ccOnEveryRow;
        int shuffle;
    };

    void PrintTo (const Workload& w, std::ostream* os) { *os << w.name; }

    void shapeCurrentPattern (AppSettings& model, const Workload& w)
    {
        auto& song = model.song;
        song.speed = w.speed;
        song.globalShuffle = w.shuffle;
        auto& pattern = *model.engine.getCurrentPattern();
        pattern.shuffle = w.shuffle;

        for (int r = 0; r < Pattern::numRows; ++r)
        {
            auto& row = *pattern.rows[r];
            row.repeat = w.repeat;
            row.gate = r % 3 == 0 ? 150 : 60;

            for (int c = 0; c < w.columns; ++c)
            {
                row.columns[(size_t) c].note = (r + c) % juce::jmax (1, w.heldNotes) + 1;
                row.columns[(size_t) c].trans = c == 0 ? 0 : 12;
            }

            if (w.ccOnEveryRow)
                row.ccEvents.add ({ 74, (r * 8) & 127 });
        }
    }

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
    long noteOns = 0, controllerValues = 0;

    for (; host.samplesPlayed < end; host.samplesPlayed += blockSize)
    {
        midi.clear();

        if (host.samplesPlayed == 0)
            for (int n = 0; n < workload.heldNotes; ++n)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 5 * n, (juce::uint8) 100), n);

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

            for (const auto metadata : midi)
            {
                noteOns += metadata.getMessage().isNoteOn() ? 1 : 0;
                controllerValues += metadata.getMessage().isController() ? 1 : 0;
            }
        }
    }

    processor.setPlayHead (nullptr);

    EXPECT_EQ (allocations, 0);

    // The measured blocks did the work: every step starts a note per column and repeat, and
    // sends its controller value.
    const auto samplesPerStep = host.sampleRate * 15.0 / (workload.bpm * workload.speed);
    const auto measuredSteps = (long) ((double) (end - warmUp) / samplesPerStep);
    const auto notesPerStep = workload.heldNotes > 0 ? workload.columns * workload.repeat : 0;
    EXPECT_GE (noteOns, (measuredSteps - 1) * notesPerStep);
    EXPECT_GE (controllerValues, workload.ccOnEveryRow ? measuredSteps - 1 : 0);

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
    testing::Values (Workload { "idle", 120.0, 1.0f, 0, 0, 1, false, 0 },
                     Workload { "chord", 120.0, 1.0f, 3, 3, 1, false, 0 },
                     Workload { "heavy", 300.0, 2.0f, 8, 8, 3, true, 40 }),
    testing::Values (32, 512, 2048)));
