// How long the message thread holds the engine lock, which the audio thread then waits for: a
// state save, a state restore, the drag of the MIDI export of each source and the query of the
// "MIDI Export" menu, for the demo song and for large live sets, timed by LockHoldTimer on the
// thread that holds the lock.

#include "LockHoldTimer.h"
#include "unit/Workload.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <algorithm>
#include <functional>
#include <vector>

namespace
{
    enum class SongKind { demo, full128, full2048 };

    /** A processor with the song, played with a chord until its record of played messages is
        full, so that every export source has all it can have. */
    class ProcessorWithSong
    {
    public:
        explicit ProcessorWithSong (SongKind kind)
        {
            auto& model = processor.getAppSettings();

            if (kind == SongKind::demo)
            {
                model.loadDemoSong();
            }
            else if (kind == SongKind::full128)
            {
                // 128 full patterns in one chain: the pattern export copies them all.
                makeFullSong (model, 128);
                const AppSettings::SongEdit lock (model);

                for (int i = 1; i < model.song.patterns.size(); ++i)
                    model.song.patterns[i]->setChainAfterPrevious (true);
            }
            else
            {
                // A large live set of patterns that are not chained.
                makeFullSong (model, 2048);
            }

            processor.getStateInformation (state);
            playUntilTheRecordIsFull();
        }

        ZelkAudioProcessor processor;
        juce::MemoryBlock state;

    private:
        void playUntilTheRecordIsFull()
        {
            auto& engine = processor.getAppSettings().engine;
            PlayingHost host (Workloads::heavy.bpm);
            processor.setPlayHead (&host);
            processor.setRateAndBufferSizeDetails (host.sampleRate, 2048);
            juce::AudioBuffer<float> audio (2, 2048);
            juce::MidiBuffer midi;
            addHeldNoteOns (midi, Workloads::heavy);

            for (int block = 0; block < 100000 && engine.recordedMessages.size() < engine.recordedMessages.capacity(); ++block)
            {
                processor.processBlock (audio, midi);
                midi.clear();
                host.samplesPlayed += 2048;
            }

            processor.setPlayHead (nullptr);
        }
    };

    using Work = void (*) (ProcessorWithSong&);

    void save (ProcessorWithSong& p)
    {
        juce::MemoryBlock state;
        p.processor.getStateInformation (state);
    }

    void restore (ProcessorWithSong& p)
    {
        p.processor.setStateInformation (p.state.getData(), (int) p.state.getSize());
    }

    /** The editor's drag and its menu make their buffers afresh each time. In a host, the
        memory that the previous drag freed has long gone back to the system or to other work
        by the next one; handing the free memory back first makes these buffers as cold. */
    void makeFreeMemoryCold()
    {
        malloc_trim (0);
    }

    /** What the editor's drag of the export calls: renders the source and writes the file. */
    template <int source>
    void dragExport (ProcessorWithSong& p)
    {
        auto& model = p.processor.getAppSettings();
        model.midiExportSource = source;
        makeFreeMemoryCold();
        benchmark::DoNotOptimize (model.exportMidiFile().length());
    }

    /** What the "MIDI Export" menu reads of the live engine when it opens. */
    void exportMenu (ProcessorWithSong& p)
    {
        makeFreeMemoryCold();
        benchmark::DoNotOptimize (p.processor.getAppSettings().readMidiExportMenuValues().playedSteps);
    }

    /** Reports the longest hold of one operation: the median over the iterations, and the
        largest seen; and how many times the operation takes the lock. */
    void lockHold (benchmark::State& state, SongKind kind, Work work)
    {
        ProcessorWithSong p (kind);
        const auto* lock = &p.processor.getAppSettings().engine.engineLock;
        std::vector<double> longest;
        int takes = 0;

        for (auto _ : state)
        {
            const auto holds = LockHoldTimer::during (lock, [&] { work (p); });
            longest.push_back (holds.longest.count());
            takes = holds.takes;
        }

        std::sort (longest.begin(), longest.end());
        state.counters["hold_us"] = longest[longest.size() / 2];
        state.counters["hold_max_us"] = longest.back();
        state.counters["takes"] = takes;
    }
}

BENCHMARK_CAPTURE (lockHold, saveDemo, SongKind::demo, save)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, save128, SongKind::full128, save)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, restoreDemo, SongKind::demo, restore)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, restore128, SongKind::full128, restore)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, dragPlayedDemo, SongKind::demo, dragExport<1>)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, dragPlayed128, SongKind::full128, dragExport<1>)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, dragPlayed2048, SongKind::full2048, dragExport<1>)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, dragPatternDemo, SongKind::demo, dragExport<2>)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, dragPattern128, SongKind::full128, dragExport<2>)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, dragPattern2048, SongKind::full2048, dragExport<2>)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, dragChordDemo, SongKind::demo, dragExport<3>)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, dragChord128, SongKind::full128, dragExport<3>)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, dragChord2048, SongKind::full2048, dragExport<3>)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, exportMenuDemo, SongKind::demo, exportMenu)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, exportMenu128, SongKind::full128, exportMenu)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, exportMenu2048, SongKind::full2048, exportMenu)->Unit (benchmark::kMicrosecond);
